// test-needs: port10809
#include "connection/connection.h"
#include "connection/core_journal.h"
#include "connection/core_process.h"
#include "platform/core_platform.h"
#include "support/log_capture.h"
#include "unit/home_test_fixture.h"

#include <QPointer>
#include <QSignalSpy>

#include <csignal>

namespace {
const QByteArray kPlaceholder = R"({"ip":"127.0.0.1","port":"8080","type":"m2vq7zkp5=8xw1t"})";

LineCredentials credentials(const QString& userId) {
    return LineCredentials{userId, QStringLiteral(R"({"id":"tmpUserId"})")};
}

// Watches every core run of a connection: how many ran at the same time, and how many started.
// The connection turns "on" exactly when one of its cores has started.
class RunWatcher : public QObject {
public:
    explicit RunWatcher(Connection& connection) : m_connection(connection) {
        connect(&connection, &Connection::stateChanged, this, [this] {
            if (m_connection.state() != Connection::State::On)
                return;
            ++m_starts;
            m_mostAtOnce = std::max(m_mostAtOnce, running());
            for (const CoreProcess* run : m_connection.findChildren<CoreProcess*>()) {
                if (run->hasStarted() && !run->isOver())
                    m_lastProcessId = run->processId();
            }
        });
    }

    [[nodiscard]] int running() const {
        int count = 0;
        for (const CoreProcess* run : m_connection.findChildren<CoreProcess*>())
            count += run->hasStarted() && !run->isOver() ? 1 : 0;
        return count;
    }
    [[nodiscard]] int mostAtOnce() const { return m_mostAtOnce; }
    [[nodiscard]] int starts() const { return m_starts; }
    [[nodiscard]] qint64 lastProcessId() const { return m_lastProcessId; }

private:
    Connection& m_connection;
    int m_mostAtOnce = 0;
    int m_starts = 0;
    qint64 m_lastProcessId = 0;
};

bool processExists(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}
} // namespace

// The connection owns every core it starts: whatever the order of connects and disconnects, at
// most one core runs, and none after a disconnect.
class ConnectionTest : public QObject {
    Q_OBJECT

private:
    HomeTestFixture m_fixture;

    Connection& connection() { return m_fixture.connection(); }

private slots:
    void initTestCase() { m_fixture.setUpOnce(); }
    void init() {
        m_fixture.setUp();
        m_fixture.installStandingCore();
    }

    // Two connects in a row: the later one ends the earlier core before starting its own.
    void oneCoreWhateverTheOrder_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("second connect within the start delay") << "connect connect";
        QTest::newRow("connect while the core runs") << "connect wait connect";
        QTest::newRow("connect while the core is ending") << "connect wait disconnect connect";
        QTest::newRow("disconnect within the start delay, connect again") << "connect disconnect connect";
    }

    void oneCoreWhateverTheOrder() {
        QFETCH(QString, order);
        connection().setStartDelayMs(150);
        RunWatcher watcher(connection());
        for (const QString& step : order.split(' ')) {
            if (step == QLatin1String("connect"))
                connection().connect(credentials(QStringLiteral("a-b")));
            else if (step == QLatin1String("disconnect"))
                connection().disconnect(Connection::Reason::Toggled);
            else
                QTRY_COMPARE(connection().state(), Connection::State::On);
        }
        QTRY_COMPARE(connection().state(), Connection::State::On);
        QCOMPARE(watcher.running(), 1);
        QCOMPARE(watcher.mostAtOnce(), 1);

        bool done = false;
        connection().disconnect(Connection::Reason::Toggled, [&done] { done = true; });
        QVERIFY(!connection().isOn());
        QTRY_VERIFY(done);
        QCOMPARE(connection().state(), Connection::State::Off);
        QCOMPARE(watcher.running(), 0);
        QVERIFY(!processExists(watcher.lastProcessId()));
    }

    void aDisconnectWithinTheStartDelayStartsNoCore() {
        connection().setStartDelayMs(300);
        RunWatcher watcher(connection());
        connection().connect(credentials(QStringLiteral("a-b")));
        QVERIFY(connection().isOn());
        QCOMPARE(connection().state(), Connection::State::Connecting);
        connection().disconnect(Connection::Reason::Toggled);
        QCOMPARE(connection().state(), Connection::State::Off);
        // The user id leaves the disk at once.
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"), kPlaceholder);
        QTest::qWait(600);
        QCOMPARE(watcher.starts(), 0);
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "clear"}));
    }

    // An earlier connect's placeholder must not scrub the configuration a later connect wrote for
    // its own core; the later one scrubs it in its turn.
    void anOlderPlaceholderLeavesTheNewerConfigurationAlone() {
        // Wide margins: a loaded machine may oversleep by a few hundred milliseconds.
        connection().setStartDelayMs(0);
        connection().setPlaceholderDelayMs(2000);
        connection().connect(credentials(QStringLiteral("first")));
        QTest::qWait(1000);
        connection().connect(credentials(QStringLiteral("second")));
        QTest::qWait(1500); // the first placeholder was due 500 ms ago, the second is due in 500 ms
        QCOMPARE(m_fixture.readUserFile("connect/config.json"), QByteArray(R"({"id":"second"})"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.readUserFile("connect/config.json"), kPlaceholder, 5000);
    }

    // The core is told where its live configuration is; while it runs, it is noted by its id and
    // its start, so that a start after a crash can end that process and no other; the note goes
    // with the core.
    void theCoreIsGivenItsConfigurationAndNotedWhileItRuns() {
        // A stand-in that keeps what it was given and runs on like the standing core.
        m_fixture.installCore("printf '%s\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                              "cat \"$2\" > \"$(dirname \"$0\")/seen\"\n"
                              "while [ -e \"$(dirname \"$0\")/may-run\" ]; do sleep 0.05; done");
        QFile permit(m_fixture.basePath("connect/may-run"));
        QVERIFY(permit.open(QIODevice::WriteOnly));
        permit.close();
        connection().setStartDelayMs(0);
        RunWatcher watcher(connection());
        connection().connect(credentials(QStringLiteral("a-b")));
        QTRY_COMPARE(connection().state(), Connection::State::On);
        QTRY_COMPARE(m_fixture.readBaseFile("connect/seen"), QByteArray(R"({"id":"a-b"})"));
        QCOMPARE(QString::fromUtf8(m_fixture.readBaseFile("connect/arguments")),
                 QStringLiteral("-config\n") + m_fixture.userPath("connect/config.json") + QLatin1Char('\n'));

        const std::vector<core_journal::Entry> noted = core_journal::read();
        QCOMPARE(noted.size(), std::size_t(1));
        QCOMPARE(noted.front().pid, watcher.lastProcessId());
        QCOMPARE(noted.front().identity.toStdString(),
                 core_platform::processIdentity(watcher.lastProcessId()));

        bool done = false;
        connection().disconnect(Connection::Reason::Toggled, [&done] { done = true; });
        QTRY_VERIFY(done);
        QTRY_VERIFY(core_journal::read().empty());
    }

    // The connection going (the program's end) takes its core with it and tells no one.
    void destroyingTheConnectionEndsItsCore() {
        auto* owned = new Connection();
        owned->setStartDelayMs(0);
        RunWatcher watcher(*owned);
        QSignalSpy lost(owned, &Connection::coreLost);
        owned->connect(credentials(QStringLiteral("a-b")));
        QTRY_COMPARE(owned->state(), Connection::State::On);
        const qint64 pid = watcher.lastProcessId();
        QVERIFY(processExists(pid));
        delete owned;
        QTRY_VERIFY(!processExists(pid));
        QCOMPARE(lost.size(), 0);
        QVERIFY(core_journal::read().empty());
    }

    // The program's end while disconnected: nothing of ours to end and no proxy of ours to clear.
    void exitingWhileOffTouchesNoProxy() {
        bool done = false;
        connection().disconnect(Connection::Reason::Exiting, [&done] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(m_fixture.proxy().calls.isEmpty());
    }

    // A core that dies while connected takes the connection down with it, once.
    void aLostCoreIsReportedOnce() {
        connection().setStartDelayMs(0);
        QSignalSpy lost(&connection(), &Connection::coreLost);
        connection().connect(credentials(QStringLiteral("a-b")));
        QTRY_COMPARE(connection().state(), Connection::State::On);
        standing_core::end(m_fixture.baseDirectory());
        QTRY_COMPARE(lost.size(), 1);
        QCOMPARE(connection().state(), Connection::State::Off);
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "clear"}));
        QTest::qWait(200);
        QCOMPARE(lost.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "connection_test.moc"
