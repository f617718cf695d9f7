// test-needs: port10809
#include "connection/connection.h"
#include "connection/core_journal.h"
#include "connection/proxy_journal.h"
#include "platform/core_platform.h"
#include "shell/app_paths.h"
#include "support/desktop_probes.h"
#include "support/log_capture.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr quint16 kPort = 10809;
const QString kTerminated = QStringLiteral("Process terminated with result: ");
const QString kLeftRunning = QStringLiteral("Port 10809 belongs to another program; it is left running.");

const QByteArray kCoreConfig = R"({"log":{"loglevel":"warning"},
    "inbounds":[{"listen":"127.0.0.1","port":10809,"protocol":"http","settings":{}}],
    "outbounds":[{"protocol":"freedom","settings":{}}]})";

// A child process of the test, or nothing when it could not be started.
std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return nullptr;
    return process;
}

// A Python program that does its socket work, says "ready" and then waits.
std::unique_ptr<QProcess> startPython(const QString& socketWork) {
    return startChild("python3", {"-c", "import socket,sys,time\n" + socketWork +
                                            "\nprint('ready',flush=True)\ntime.sleep(60)\n"});
}
} // namespace

// Which listener on the core's port is ended when the client cleans up after an earlier run or
// disconnects: only a core that a run of this client started and noted, and only while it still is
// that very process. Never a program that merely runs the same file, listens on the same port, or
// got the noted process id afterwards.
class KillPortTest : public QObject {
    Q_OBJECT

private:
    Port10809Lock m_lock;
    QTemporaryDir m_configHome;
    std::unique_ptr<QTemporaryDir> m_base;

    QString bundledCore() const { return m_base->filePath("connect/ray"); }
    QString coreConfig() const { return m_base->filePath("core.json"); }

    void installCore() {
        QVERIFY(QDir().mkpath(m_base->filePath("connect")));
        // The build lays the real core beside the test programs.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/connect/ray", bundledCore()));
        QFile config(coreConfig());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(kCoreConfig);
    }

    // The bundled core with the client's arguments, listening.
    std::unique_ptr<QProcess> startCore(const QString& program) {
        QStringList arguments;
        for (const std::string& argument : core_platform::coreArguments(coreConfig().toStdString()))
            arguments.append(QString::fromStdString(argument));
        auto core = startChild(program, arguments);
        if (core && !QTest::qWaitFor([] { return portAccepts(kPort); }, 20000))
            return nullptr;
        return core;
    }

    // What an earlier run of the client that started this core and then crashed left.
    static void noteAsAnEarlierRunDid(qint64 pid) { QVERIFY(core_journal::record(pid)); }

    // The clean-up at start, or a disconnect, with nothing of its own running; true when it finished.
    static bool cleanUp(const QString& how) {
        Connection connection;
        bool finished = false;
        if (how == QLatin1String("start-up"))
            connection.cleanUpAfterEarlierRun([&finished] { finished = true; });
        else
            connection.disconnect(Connection::Reason::Toggled, [&finished] { finished = true; });
        return QTest::qWaitFor([&finished] { return finished; }, 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_lock.isHeld());
        QVERIFY2(!portAccepts(kPort), "something else already listens on 127.0.0.1:10809");
        // The journals of this test alone.
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void init() {
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        AppPaths::setBaseDirectory(m_base->path());
        installCore();
        proxy_journal::remove();
        QFile::remove(core_journal::filePath());
    }

    void cleanup() { QTRY_VERIFY(!portAccepts(kPort)); }

    void endsTheNotedCoreButNotItsClients_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("at start-up") << "start-up";
        QTest::newRow("on disconnect") << "disconnect";
    }

    void endsTheNotedCoreButNotItsClients() {
        QFETCH(QString, how);
        auto core = startCore(bundledCore());
        QVERIFY(core);
        noteAsAnEarlierRunDid(core->processId());
        // A browser-like program connected to the proxy: its socket to :10809 is listed as well.
        auto client = startPython("s=socket.create_connection(('127.0.0.1',10809))");
        QVERIFY(client);
        QByteArray clientOutput;
        QTRY_VERIFY((clientOutput += client->readAll()).contains("ready"));

        LogCapture log;
        QVERIFY(cleanUp(how));
        QVERIFY(log.contains(kTerminated + "0"));
        QVERIFY(!log.contains(kLeftRunning));
        QTRY_COMPARE(core->state(), QProcess::NotRunning);
        QCOMPARE(core->exitStatus(), QProcess::CrashExit); // SIGKILL
        QCOMPARE(client->state(), QProcess::Running);
        // Ended and forgotten: nothing is left to name it.
        QVERIFY(core_journal::read().empty());
        client->kill();
        client->waitForFinished();
    }

    // Another program on the same port at another local address, started first: the noted core is
    // ended all the same; the other program keeps running.
    void endsTheNotedCoreBesideAnotherListener() {
        auto other = startPython("s=socket.socket(socket.AF_INET6)\ns.bind(('::1',10809))\ns.listen()");
        QVERIFY(other);
        QByteArray otherOutput;
        QTRY_VERIFY((otherOutput += other->readAll()).contains("ready"));
        auto core = startCore(bundledCore());
        QVERIFY(core);
        noteAsAnEarlierRunDid(core->processId());

        LogCapture log;
        QVERIFY(cleanUp("start-up"));
        QTRY_COMPARE(core->state(), QProcess::NotRunning);
        QVERIFY(log.contains("Ended a core that an earlier run left running."));
        QVERIFY(log.contains(kLeftRunning));
        QCOMPARE(other->state(), QProcess::Running);
        other->kill();
        other->waitForFinished();
    }

    void leavesAnotherProgramOnThePortRunning_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("how");
        for (const char* how : {"start-up", "disconnect"}) {
            QTest::addRow("a different program, %s", how) << "python" << how;
            QTest::addRow("the core's file itself, started by the user, %s", how) << "user's core" << how;
            QTest::addRow("a copy of the core elsewhere, %s", how) << "copied core" << how;
            QTest::addRow("the noted id, now another process's, %s", how) << "reused id" << how;
            QTest::addRow("the client itself, %s", how) << "in process" << how;
        }
    }

    void leavesAnotherProgramOnThePortRunning() {
        QFETCH(QString, owner);
        QFETCH(QString, how);
        QTemporaryDir elsewhere;
        std::unique_ptr<QProcess> process;
        QTcpServer inProcess;
        if (owner == QLatin1String("python")) {
            process = startPython("s=socket.socket()\ns.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                  "s.bind(('127.0.0.1',10809))\ns.listen()");
            QVERIFY(process);
        } else if (owner == QLatin1String("copied core")) {
            QVERIFY(QFile::copy(bundledCore(), elsewhere.filePath("ray")));
            process = startCore(elsewhere.filePath("ray"));
            QVERIFY(process);
        } else if (owner == QLatin1String("user's core") || owner == QLatin1String("reused id")) {
            process = startCore(bundledCore());
            QVERIFY(process);
        } else {
            QVERIFY(inProcess.listen(QHostAddress::LocalHost, kPort));
        }
        if (owner == QLatin1String("reused id")) {
            // A core of an earlier run had this id; it ended, and the id went to this program, which
            // started at another time.
            QFile journal(core_journal::filePath());
            QVERIFY(QDir().mkpath(QFileInfo(journal).path()));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write(
                QStringLiteral(R"({"cores":[{"pid":%1,"started":"%2/1"}]})")
                    .arg(process->processId())
                    .arg(QString::fromStdString(core_platform::processIdentity(process->processId()))
                             .section(QLatin1Char('/'), 0, 0))
                    .toUtf8());
            journal.close();
        }
        QTRY_VERIFY(portAccepts(kPort));

        LogCapture log;
        QVERIFY(cleanUp(how));
        QVERIFY(log.contains(kLeftRunning));
        QVERIFY(!log.contains(kTerminated));
        QVERIFY(!log.contains("Ended a core"));
        QVERIFY(portAccepts(kPort));
        // A note that names no running core of ours is settled.
        QVERIFY(core_journal::read().empty());
        if (process) {
            QCOMPARE(process->state(), QProcess::Running);
            process->kill();
            process->waitForFinished();
        }
        inProcess.close();
    }

    void nothingListeningEndsQuietly_data() {
        QTest::addColumn<bool>("staleNote");
        QTest::newRow("no note") << false;
        QTest::newRow("the note of a core that ended") << true;
    }

    void nothingListeningEndsQuietly() {
        QFETCH(bool, staleNote);
        if (staleNote) {
            auto ended = startChild("sleep", {"30"});
            QVERIFY(ended);
            noteAsAnEarlierRunDid(ended->processId());
            ended->kill();
            QVERIFY(ended->waitForFinished(5000));
        }
        LogCapture log;
        QVERIFY(cleanUp("start-up"));
        QVERIFY(log.lines().isEmpty());
        QVERIFY(core_journal::read().empty());
    }
};

QTEST_GUILESS_MAIN(KillPortTest)
#include "kill_port_test.moc"
