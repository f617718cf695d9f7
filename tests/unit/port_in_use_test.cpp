// test-needs: port10809
#include "backend/preference_keys.h"
#include "connection/proxy_journal.h"
#include "home/home_page_state.h"
#include "platform/core_platform.h"
#include "support/desktop_probes.h"
#include "support/log_capture.h"
#include "support/toast_recorder.h"
#include "unit/home_test_fixture.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
const QByteArray kInfoPath = "/ssr/ssr-line/v2rayWinInfo/7";
// The exact toast text expected when connecting is refused.
const QString kRefused = QStringLiteral("error:端口10809已被其他程序占用，无法连接");

} // namespace

// Connecting while another program holds the core's port would leave the page "connected" with
// nothing behind the proxy: the press is refused and nothing is touched.
class PortInUseTest : public QObject {
    Q_OBJECT

private:
    HomeTestFixture m_fixture;

    // Takes the request count before the press, then waits for the refusal toast to be the only
    // toast shown. It then checks that nothing followed: no info request, no on state, no system
    // proxy call, no journal note and no core config file.
    void expectRefusal(HomePageState& state) {
        ToastRecorder toasts;
        const qsizetype requests = m_fixture.server().requestsTo(kInfoPath).size();
        state.pressPowerButton();
        QTRY_COMPARE(toasts.shown(), QStringList{kRefused});
        // Give a wrongly started road its chance to show.
        QTest::qWait(200);
        QCOMPARE(m_fixture.server().requestsTo(kInfoPath).size(), requests);
        QVERIFY(!state.isOn());
        QVERIFY(!m_fixture.connection().isOn());
        QVERIFY(m_fixture.proxy().calls.isEmpty());
        // read returns a value whenever a note file exists, even one it cannot parse, so no value
        // here means no note was written.
        QVERIFY(!proxy_journal::read(QString(), 0).has_value());
        QVERIFY(!QFile::exists(m_fixture.userPath("connect/config.json")));
    }

private slots:
    void initTestCase() { m_fixture.setUpOnce(); }

    void init() {
        m_fixture.setUp();
        // Clears any note left by an earlier test, which would otherwise fail the no-note check in
        // expectRefusal.
        proxy_journal::remove();
        PreferenceStore::write(preference_key::selectedLineId, "7");
    }

    // A listener in the test's own process counts as another program too; it must still be
    // listening after the refusal.
    void aListenerInThisProcessIsAnotherProgram() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 10809));
        HomePageState state;
        expectRefusal(state);
        QVERIFY(other.isListening());
    }

    void aListeningChildProcessKeepsRunning() {
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        // The script binds the port, prints "ready" once it is listening, then sleeps for up to 60
        // s. waitForReadyRead waits for that line; if it times out, whatever the process printed
        // becomes the failure message.
        other.start("python3", {"-c", "import socket,time\ns=socket.socket()\n"
                                      "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                      "s.bind(('127.0.0.1',10809))\ns.listen()\nprint('ready',flush=True)\n"
                                      "time.sleep(60)\n"});
        QVERIFY2(other.waitForReadyRead(10000), other.readAll().constData());
        HomePageState state;
        expectRefusal(state);
        QCOMPARE(other.state(), QProcess::Running);
        QVERIFY(portAccepts(10809));
        // Killed explicitly so the port is free for the tests that follow.
        other.kill();
        other.waitForFinished();
    }

    // The user's own V2Ray on the port, started from the very file the client starts as its core
    // (or from the system's v2ray that the client's core file leads to): the client's start leaves
    // it running, connecting is refused, and it keeps running.
    void theUsersOwnCoreFromTheSameFileIsAnotherProgram_data() {
        QTest::addColumn<bool>("linked");
        QTest::newRow("the client's own core file") << false;
        QTest::newRow("the system's core that the client's core file links to") << true;
    }

    void theUsersOwnCoreFromTheSameFileIsAnotherProgram() {
        QFETCH(bool, linked);
        QTemporaryDir system;
        const QString config = system.filePath("config.json");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A core config with an HTTP inbound on the loopback address at port 10809 and a freedom
        // outbound, so the user's process listens on the same port.
        file.write(R"({"inbounds":[{"listen":"127.0.0.1","port":10809,"protocol":"http","settings":{}}],)"
                   R"("outbounds":[{"protocol":"freedom","settings":{}}]})");
        file.close();
        const QString built = QCoreApplication::applicationDirPath() + "/connect/ray";
        QVERIFY(QDir().mkpath(m_fixture.basePath("connect")));
        QString program = m_fixture.basePath("connect/ray");
        // When linked, the client's core path is a symbolic link to a copy elsewhere and the user
        // runs that copy; otherwise the user runs the client's own file. Either way, the running
        // program is the file the client would start.
        if (linked) {
            QVERIFY(QFile::copy(built, system.filePath("v2ray")));
            QVERIFY(QFile::link(system.filePath("v2ray"), program));
            program = system.filePath("v2ray");
        } else {
            QVERIFY(QFile::copy(built, program));
        }
        QProcess users;
        QStringList arguments;
        // The same arguments the client gives its own core, so the user's process matches it in
        // both file and command line.
        for (const std::string& argument : core_platform::coreArguments(config.toStdString()))
            arguments.append(QString::fromStdString(argument));
        users.start(program, arguments);
        QVERIFY(users.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(10809), 20000);

        LogCapture log;
        bool cleanedUp = false;
        // Cleanup runs asynchronously and signals completion through the callback. The log must
        // show that the port was left to the other program and that no process was terminated.
        m_fixture.connection().cleanUpAfterEarlierRun([&cleanedUp] { cleanedUp = true; });
        QTRY_VERIFY(cleanedUp);
        QVERIFY(log.contains("Port 10809 belongs to another program; it is left running."));
        QVERIFY(!log.contains("Process terminated"));
        QCOMPARE(users.state(), QProcess::Running);

        HomePageState state;
        expectRefusal(state);
        QCOMPARE(users.state(), QProcess::Running);
        QVERIFY(portAccepts(10809));
        users.kill();
        users.waitForFinished();
    }

    void aFreePortConnects() {
        LogCapture log;
        // The successful path: the port is free, so the press turns the page on and sets the
        // system proxy exactly once, to the loopback address at port 10809.
        m_fixture.installStandingCore();
        m_fixture.setEnvelope(kInfoPath, QJsonObject{{"userId", "b-a"}, {"data", "{\"id\":\"tmpUserId\"}"}});
        HomePageState state;
        // Removes the start delay so the connection happens within the QTRY timeout.
        m_fixture.connection().setStartDelayMs(0);
        state.pressPowerButton();
        QTRY_VERIFY(state.isOn());
        QCOMPARE(m_fixture.proxy().calls, QStringList{"set 127.0.0.1:10809"});
        QTRY_VERIFY(log.contains(QStringLiteral("启动exe文件中====")));
    }
};

QTEST_MAIN(PortInUseTest)
#include "port_in_use_test.moc"
