// test-needs: port10809
#include "connection/core_port.h"
#include "shell/app_paths.h"
#include "support/desktop_probes.h"
#include "support/log_capture.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The port the core config below listens on, and the one killPort clears.
constexpr quint16 kPort = 10809;
const QString kTerminated = QStringLiteral("Process terminated with result: ");
// Log line killPort writes when the program on the port is not the bundled core.
const QString kLeftRunning = QStringLiteral("Port 10809 belongs to another program; it is left running.");

const QByteArray kCoreConfig = R"({"log":{"loglevel":"warning"},
    "inbounds":[{"listen":"127.0.0.1","port":10809,"protocol":"http","settings":{}}],
    "outbounds":[{"protocol":"freedom","settings":{}}]})";

// A child process of the test, or nothing when it could not be started.
std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    // Gives the child five seconds to start. A nullptr result makes the caller's QVERIFY fail.
    if (!process->waitForStarted(5000))
        return nullptr;
    return process;
}

// A Python program that does its socket work, says "ready" and then waits.
std::unique_ptr<QProcess> startPython(const QString& socketWork) {
    // The program flushes "ready" once its socket is set up, so the test can wait for that text
    // instead of a fixed delay. It then sleeps 60 seconds holding the socket until the test kills
    // it.
    return startChild("python3", {"-c", "import socket,sys,time\n" + socketWork +
                                            "\nprint('ready',flush=True)\ntime.sleep(60)\n"});
}
} // namespace

class KillPortTest : public QObject {
    Q_OBJECT

private:
    // Held for the whole test object, and initTestCase fails unless it is held.
    Port10809Lock m_lock;
    std::unique_ptr<QTemporaryDir> m_base;

    // The core's path inside this test's base directory. The tests expect killPort to end only a
    // process running this exact file.
    QString bundledCore() const { return m_base->filePath("connect/ray"); }

    void installCore() {
        QVERIFY(QDir().mkpath(m_base->filePath("connect")));
        // The build lays the real core beside the test programs.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/connect/ray", bundledCore()));
        QFile config(m_base->filePath("connect/config.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(kCoreConfig);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_lock.isHeld());
        QVERIFY2(!portAccepts(10809), "something else already listens on 127.0.0.1:10809");
    }

    void init() {
        // A new base directory for each test function, so every test gets its own copy of the
        // core.
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        AppPaths::setBaseDirectory(m_base->path());
        installCore();
    }

    // Every test must leave the port free. QTRY_VERIFY polls until nothing accepts on it.
    void cleanup() { QTRY_VERIFY(!portAccepts(10809)); }

    void endsTheBundledCoreButNotItsClients() {
        auto core = startChild(bundledCore(), {"run"});
        QVERIFY(core);
        QTRY_VERIFY(portAccepts(10809));
        // A browser-like program connected to the proxy: its socket to :10809 is listed as well.
        auto client = startPython("s=socket.create_connection(('127.0.0.1',10809))");
        QVERIFY(client);
        QByteArray clientOutput;
        QTRY_VERIFY((clientOutput += client->readAll()).contains("ready"));

        LogCapture log;
        core_port::killPort();
        QTRY_VERIFY(log.contains(kTerminated));
        QCOMPARE(log.lines(), QStringList{kTerminated + "0"});
        QTRY_COMPARE(core->state(), QProcess::NotRunning);
        // A crash exit status shows the core was killed by a signal, not asked to quit.
        QCOMPARE(core->exitStatus(), QProcess::CrashExit); // SIGKILL
        QCOMPARE(client->state(), QProcess::Running);
        client->kill();
        client->waitForFinished();
    }

    // Another program on the same port at another local address, started first: our core is still
    // found among the listeners and ended; the other program keeps running.
    void endsTheCoreBesideAnotherListener() {
        // Binds ::1 before the core starts, so two listeners share port 10809 on different
        // addresses.
        auto other = startPython("s=socket.socket(socket.AF_INET6)\ns.bind(('::1',10809))\ns.listen()");
        QVERIFY(other);
        QByteArray otherOutput;
        QTRY_VERIFY((otherOutput += other->readAll()).contains("ready"));
        auto core = startChild(bundledCore(), {"run"});
        QVERIFY(core);
        QTRY_VERIFY(portAccepts(10809));

        LogCapture log;
        bool finished = false;
        bool ended = false;
        core_port::killPort({}, [&](bool coreEnded) {
            finished = true;
            ended = coreEnded;
        });
        QTRY_VERIFY(finished);
        // The callback reports true because the core was among the listeners and was ended, even
        // though the other listener was logged as left running.
        QVERIFY(ended);
        QTRY_COMPARE(core->state(), QProcess::NotRunning);
        QVERIFY(log.contains(kLeftRunning));
        QCOMPARE(other->state(), QProcess::Running);
        other->kill();
        other->waitForFinished();
    }

    void leavesAnotherProgramOnThePortRunning_data() {
        QTest::addColumn<QString>("owner");
        QTest::newRow("a different program") << "python";
        QTest::newRow("the same core binary, but not the bundled file") << "system core";
        QTest::newRow("the client itself") << "in process";
    }

    void leavesAnotherProgramOnThePortRunning() {
        QFETCH(QString, owner);
        QTemporaryDir elsewhere;
        std::unique_ptr<QProcess> process;
        QTcpServer inProcess;
        if (owner == QLatin1String("python")) {
            process = startPython("s=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                  "s.bind(('127.0.0.1',10809))\ns.listen()");
        } else if (owner == QLatin1String("system core")) {
            // Another copy of the same executable, outside the client's connect/ folder.
            QVERIFY(QFile::copy(bundledCore(), elsewhere.filePath("ray")));
            QVERIFY(QFile::copy(m_base->filePath("connect/config.json"), elsewhere.filePath("config.json")));
            process = startChild(elsewhere.filePath("ray"), {"run"});
        } else {
            // The test process itself holds the port, and killPort must not end the process that
            // calls it.
            QVERIFY(inProcess.listen(QHostAddress::LocalHost, kPort));
        }
        if (owner != QLatin1String("in process"))
            QVERIFY(process);
        QTRY_VERIFY(portAccepts(10809));

        LogCapture log;
        core_port::killPort();
        QTRY_VERIFY(log.contains(kLeftRunning));
        // No owner is ended in any row, and the port still accepts connections.
        QVERIFY(!log.contains(kTerminated));
        QVERIFY(portAccepts(10809));
        if (process) {
            QCOMPARE(process->state(), QProcess::Running);
            process->kill();
            process->waitForFinished();
        }
        inProcess.close();
    }

    void nothingListeningEndsQuietly() {
        LogCapture log;
        core_port::killPort();
        // The release runs after the call returned; give it its turn on the event loop.
        QTest::qWait(200);
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(KillPortTest)
#include "kill_port_test.moc"
