// test-needs: port10809 session
#include "connection/connection.h"
#include "connection/core_journal.h"
#include "connection/proxy_journal.h"
#include "platform/core_platform.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/exit_handling.h"
#include "shell/window_control.h"
#include "support/desktop_probes.h"
#include "support/log_capture.h"
#include "support/test_user_folders.h"
#include "unit/port10809_lock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <vector>

#include <signal.h>

namespace {
// Set in the environment of the child that plays the client which gets killed.
const char* const kConnectedClientBase = "NIMBREL_TEST_CONNECTED_CLIENT_BASE";
const QString kProxySchema = QStringLiteral("org.gnome.system.proxy");

const QByteArray kCoreConfig = R"({"log":{"loglevel":"warning"},
    "inbounds":[{"listen":"127.0.0.1","port":10809,"protocol":"http","settings":{}}],
    "outbounds":[{"protocol":"freedom","settings":{}}]})";

QString proxyMode() {
    return gsettingsGet(kProxySchema, QStringLiteral("mode"));
}

bool journalExists() {
    return proxy_journal::read(QString(), 0).has_value();
}

// The child: a client that connected the way the home page does (journals, system proxy, the core
// started as always) and says so once the core accepts. The test then kills it with SIGKILL.
int runConnectedClient(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AppPaths::setBaseDirectory(qEnvironmentVariable(kConnectedClientBase));
    Connection connection;
    connection.setStartDelayMs(0);
    connection.setPlaceholderDelayMs(600'000);
    // No template: the test's own configuration stays in place (the user's folders are inherited).
    connection.connect(LineCredentials{QStringLiteral("0-1"), std::nullopt});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (!portAccepts(10809))
            return;
        poll.stop();
        std::printf("connected\n");
        std::fflush(stdout);
    });
    poll.start(50);
    return QCoreApplication::exec();
}
} // namespace

// The system proxy and the core never outlive the client: a start after a crash cleans up what
// the crashed run left, a termination signal cleans up before the program goes, and a proxy that
// the user set is never touched.
class LeftoversTest : public QObject {
    Q_OBJECT

private:
    Port10809Lock m_lock;
    QTemporaryDir m_base;
    TestUserFolders m_user;
    QByteArray m_path;
    // Cores this test started on its own, detached: ended in cleanup() whatever a case did.
    std::vector<qint64> m_detached;

    QString core() const { return m_base.filePath("connect/ray"); }

    // The bundled core started from outside the client, on the test's configuration.
    qint64 startDetachedCore() {
        QStringList arguments;
        for (const std::string& argument :
             core_platform::coreArguments(m_user.path("connect/config.json").toStdString()))
            arguments.append(QString::fromStdString(argument));
        qint64 pid = 0;
        if (!QProcess::startDetached(core(), arguments, QString(), &pid))
            return 0;
        m_detached.push_back(pid);
        return QTest::qWaitFor([] { return portAccepts(10809); }, 20000) ? pid : 0;
    }

    // A core of ours that nobody ends: what a killed client leaves when its core outlived it (no
    // death signal reached it, no job object could be made), with the note it wrote when the core
    // started.
    void startOrphanedCore() {
        const qint64 pid = startDetachedCore();
        QVERIFY(pid > 0);
        QVERIFY(core_journal::record(pid));
    }

    static bool isRunning(qint64 pid) { return !core_platform::processIdentity(pid).empty(); }

    void setProxyAs(const QString& mode, const QString& host, const QString& port) {
        QProcess::execute("gsettings", {"set", kProxySchema + ".http", "host", host});
        QProcess::execute("gsettings", {"set", kProxySchema + ".http", "port", port});
        QProcess::execute("gsettings", {"set", kProxySchema, "mode", mode});
    }

    void runStartUpCleanup() {
        Connection connection;
        bool finished = false;
        connection.cleanUpAfterEarlierRun([&finished] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    }

    // What a run that connected and then died leaves: its note and the proxy pointing at the core.
    void setProxyAsAnEarlierRunDid() {
        QVERIFY(proxy_journal::record("127.0.0.1", 10809));
        setProxyAs("manual", "127.0.0.1", "10809");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_lock.isHeld());
        QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(),
                 "needs a private desktop session: run it through scripts/in-test-session");
        QVERIFY2(!portAccepts(10809), "something else already listens on 127.0.0.1:10809");
        m_path = qgetenv("PATH");
        // The client's files in a base directory of its own, with the real core; its live
        // configuration in the user's runtime folder.
        QVERIFY(QDir().mkpath(m_base.filePath("connect")));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/connect/ray", core()));
        QVERIFY(m_user.isValid());
        QVERIFY(QDir().mkpath(QFileInfo(m_user.path("connect/config.json")).path()));
        QFile config(m_user.path("connect/config.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(kCoreConfig);
        config.close();
        AppPaths::setBaseDirectory(m_base.path());
    }

    void init() {
        proxy_journal::remove();
        QFile::remove(core_journal::filePath());
        setProxyAs("none", "", "8080");
    }

    void cleanup() {
        qputenv("PATH", m_path);
        // Whatever a failed case left running.
        for (const qint64 pid : m_detached)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_detached.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(10809), 20000);
    }

    void aKilledClientIsCleanedUpAfterByTheNextStart() {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kConnectedClientBase, m_base.path());
        client.setProcessEnvironment(environment);
        client.start(QCoreApplication::applicationFilePath(), {});
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += client.readAllStandardOutput()).contains("connected"), 20000);
        // The proxy changes run beside the core's start.
        QTRY_COMPARE_WITH_TIMEOUT(proxyMode(), QString("'manual'"), 20000);
        QVERIFY(journalExists());
        // The client noted the core it started, by its id and its start.
        const std::vector<core_journal::Entry> noted = core_journal::read();
        QCOMPARE(noted.size(), std::size_t(1));
        QCOMPARE(noted.front().identity.toStdString(), core_platform::processIdentity(noted.front().pid));

        client.kill();
        QVERIFY(client.waitForFinished(10000));
        // The core goes with the client; the proxy and the notes stay until someone settles them.
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(10809), 20000);
        QCOMPARE(proxyMode(), QString("'manual'"));
        QCOMPARE(core_journal::read().size(), std::size_t(1));

        LogCapture log;
        runStartUpCleanup();
        QCOMPARE(proxyMode(), QString("'none'"));
        QVERIFY(!journalExists());
        QVERIFY(core_journal::read().empty());
        QCOMPARE(log.lines(),
                 QStringList{"Cleared the system proxy that an earlier run left pointing at the core."});
    }

    void aCoreOfOursLeftByAKilledClientIsEndedAndTheProxyCleared() {
        startOrphanedCore();
        setProxyAsAnEarlierRunDid();
        QTRY_COMPARE_WITH_TIMEOUT(proxyMode(), QString("'manual'"), 20000);
        LogCapture log;
        runStartUpCleanup();
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(10809), 20000);
        QCOMPARE(proxyMode(), QString("'none'"));
        QVERIFY(!journalExists());
        QVERIFY(core_journal::read().empty());
        QVERIFY(log.contains("Ended a core that an earlier run left running."));
        QVERIFY(log.contains("Cleared the system proxy that an earlier run left pointing at the core."));
    }

    // The user's own V2Ray, started from the very file the client starts, on the core's port: the
    // client's start leaves it running, even beside a note of a core of ours that has ended.
    void theUsersOwnCoreSurvivesTheStart() {
        const qint64 users = startDetachedCore();
        QVERIFY(users > 0);
        auto gone = std::make_unique<QProcess>();
        gone->start("sleep", {"30"});
        QVERIFY(gone->waitForStarted(5000));
        QVERIFY(core_journal::record(gone->processId()));
        gone->kill();
        QVERIFY(gone->waitForFinished(5000));

        LogCapture log;
        runStartUpCleanup();
        QVERIFY(log.contains("Port 10809 belongs to another program; it is left running."));
        QVERIFY(!log.contains("Ended a core"));
        QVERIFY(!log.contains("Process terminated"));
        QVERIFY(isRunning(users));
        QVERIFY(portAccepts(10809));
        QVERIFY(core_journal::read().empty());

        // Disconnecting and the end of the program leave it alone as well.
        Connection connection;
        bool done = false;
        connection.disconnect(Connection::Reason::Exiting, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(isRunning(users));
        QVERIFY(portAccepts(10809));
    }

    void aProxyNotOursIsLeftAlone_data() {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("changed to another host after our run") << true << "manual"
                                                               << "proxy.example"
                                                               << "3128";
        QTest::newRow("changed to another port") << true << "manual"
                                                 << "127.0.0.1"
                                                 << "8118";
        QTest::newRow("switched off by the user") << true << "none"
                                                  << "127.0.0.1"
                                                  << "10809";
        QTest::newRow("the user's own proxy at the core's address") << false << "manual"
                                                                    << "127.0.0.1"
                                                                    << "10809";
    }

    void aProxyNotOursIsLeftAlone() {
        QFETCH(bool, journal);
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(QString, port);
        if (journal)
            QVERIFY(proxy_journal::record("127.0.0.1", 10809));
        setProxyAs(mode, host, port);
        runStartUpCleanup();
        QCOMPARE(proxyMode(), "'" + mode + "'");
        QCOMPARE(gsettingsGet(kProxySchema + ".http", "host"), "'" + host + "'");
        QCOMPARE(gsettingsGet(kProxySchema + ".http", "port"), port);
        // The note is settled either way.
        QVERIFY(!journalExists());
    }

    void anUnreadableProxyKeepsTheNote() {
        QVERIFY(proxy_journal::record("127.0.0.1", 10809));
        setProxyAs("manual", "127.0.0.1", "10809");
        qputenv("PATH", "/nonexistent");
        LogCapture log;
        runStartUpCleanup();
        QVERIFY(journalExists());
        QVERIFY(log.contains("The system proxy can not be read; the note of an earlier change is kept."));
        qputenv("PATH", m_path);
        // The next start can.
        runStartUpCleanup();
        QCOMPARE(proxyMode(), QString("'none'"));
        QVERIFY(!journalExists());
    }

    void aTerminationSignalCleansUpBeforeTheProgramGoes() {
        bool quit = false;
        Connection connection;
        WindowControl window;
        installExitHandling(*qApp, connection, window, [&quit] { quit = true; });
        startOrphanedCore();
        setProxyAsAnEarlierRunDid();
        QTRY_COMPARE_WITH_TIMEOUT(proxyMode(), QString("'manual'"), 20000);
        LogCapture log;
        std::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(quit, 20000);
        QVERIFY(log.contains("Received signal 15; cleaning up before exit"));
        QVERIFY(!portAccepts(10809));
        QCOMPARE(proxyMode(), QString("'none'"));
        QVERIFY(!journalExists());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kConnectedClientBase))
        return runConnectedClient(argc, argv);
    QApplication app(argc, argv);
    LeftoversTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "leftovers_test.moc"
