// test-needs: session
#include "connection/connection.h"
#include "connection/proxy_journal.h"
#include "platform/linux/desktop_system_proxy.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "support/connection_without_core.h"
#include "support/desktop_probes.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The five GNOME proxy values as gsettings prints them, compared as raw text: strings keep their
// single quotes and ports are bare numbers. The defaulted == lets QCOMPARE compare a whole
// snapshot at once.
struct ProxyState {
    QString mode, httpHost, httpPort, httpsHost, httpsPort;
    bool operator==(const ProxyState&) const = default;
};

// Each key is a separate gsettings query, so the snapshot is not atomic. Callers that race a
// change poll it with QTRY until all five values match.
ProxyState currentGnomeProxy() {
    return {gsettingsGet("org.gnome.system.proxy", "mode"),
            gsettingsGet("org.gnome.system.proxy.http", "host"),
            gsettingsGet("org.gnome.system.proxy.http", "port"),
            gsettingsGet("org.gnome.system.proxy.https", "host"),
            gsettingsGet("org.gnome.system.proxy.https", "port")};
}

const ProxyState kProxyOn{"'manual'", "'127.0.0.1'", "10809", "'127.0.0.1'", "10809"};

// Proxy changes run asynchronously through the proxy's queue. Waiting up to 20 s for it to drain
// is what lets a following gsettings read see the result.
void waitUntilIdle(DesktopSystemProxy& proxy) {
    QTRY_VERIFY_WITH_TIMEOUT(proxy.queue().isIdle(), 20000);
}
} // namespace

class DesktopSystemProxyTest : public QObject {
    Q_OBJECT

private:
    // PATH as it was when the run started. Tests that put recorders or fake tools in front of it
    // are undone from this copy in cleanup.
    QByteArray m_path;

    // Stand-ins for programs that are not installed here: each records its arguments.
    QString installRecorders(const QTemporaryDir& dir, const QStringList& programs) {
        // Every recorder appends to this one file, so it keeps the order in which the different
        // programs ran across the whole test.
        const QString record = dir.filePath("calls.txt");
        for (const QString& program : programs) {
            QFile script(dir.filePath(program));
            if (!script.open(QIODevice::WriteOnly))
                return QString();
            script.write("#!/bin/sh\nprintf '%s' \"${0##*/}\" >> '" + record.toUtf8() +
                         "'\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> '" + record.toUtf8() +
                         "'; done\necho >> '" + record.toUtf8() + "'\n");
            script.close();
            // Without the owner execute bit the script could not be started, and the call would
            // fail like a missing tool.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The recorder directory goes first, so its scripts shadow any installed program of the
        // same name. The saved PATH stays behind it for everything else.
        qputenv("PATH", dir.path().toUtf8() + ":" + m_path);
        return record;
    }

private slots:
    // The GNOME tests write real gsettings values. Without a session bus there is nothing for them
    // to write to, so the run stops here, with a message naming the script that provides a
    // session.
    void initTestCase() {
        QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(),
                 "needs a private desktop session: run it through scripts/in-test-session");
        m_path = qgetenv("PATH");
    }

    // Runs after every test function, so a PATH changed by one test, even one that failed midway,
    // does not reach the next.
    void cleanup() { qputenv("PATH", m_path); }

    // Each row gives an XDG_CURRENT_DESKTOP value and whether it must count as KDE. The value may
    // be a colon-separated list and is matched without regard to case. Any other desktop, or an
    // empty value, falls back to GNOME.
    void choosesTheDesktop_data() {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<bool>("kde");
        QTest::newRow("GNOME") << "GNOME" << false;
        QTest::newRow("Ubuntu's list") << "ubuntu:GNOME" << false;
        QTest::newRow("KDE") << "KDE" << true;
        QTest::newRow("KDE in a list") << "X-Custom:KDE" << true;
        QTest::newRow("lower case") << "kde" << true;
        QTest::newRow("other desktops use GNOME's settings") << "X-Cinnamon" << false;
        QTest::newRow("unset") << "" << false;
    }

    // The desktop string is passed in directly, so this needs no session and leaves the
    // environment untouched.
    void choosesTheDesktop() {
        QFETCH(QString, currentDesktop);
        QFETCH(bool, kde);
        QCOMPARE(DesktopSystemProxy::desktopFromEnvironment(currentDesktop) ==
                     DesktopSystemProxy::Desktop::Kde,
                 kde);
    }

    // A real round trip through gsettings: set, wait, check all five values, then clear, wait,
    // check the mode. The empty log shows that neither step reported a failed command.
    void setsAndClearsGnomeSettings() {
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Gnome);
        LogCapture log;
        proxy.setHttpProxy("127.0.0.1", 10809);
        // Nothing waits: the call returns before the settings change.
        QVERIFY(!proxy.queue().isIdle());
        waitUntilIdle(proxy);
        QCOMPARE(currentGnomeProxy(), kProxyOn);

        proxy.clear({});
        waitUntilIdle(proxy);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"));
        QVERIFY(log.lines().isEmpty());
    }

    // Four changes are queued back to back without waiting. The queue runs them in order, so the
    // final clear decides the outcome and the mode ends as none.
    void aClearRightAfterASetWins() {
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Gnome);
        proxy.setHttpProxy("127.0.0.1", 10809);
        proxy.clear({});
        proxy.setHttpProxy("127.0.0.1", 10809);
        proxy.clear({});
        waitUntilIdle(proxy);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"));
    }

    // Reading is asynchronous as well. readNow waits on answered rather than on read, because a
    // reply of nullopt is still an answer. The set before each read is expected to land before the
    // read runs.
    void readsBackTheSetting() {
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Gnome);
        std::optional<ProxySetting> read;
        const auto readNow = [&proxy, &read] {
            read.reset();
            bool answered = false;
            proxy.read([&](const std::optional<ProxySetting>& setting) {
                read = setting;
                answered = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        };
        proxy.setHttpProxy("127.0.0.1", 10809);
        readNow();
        QVERIFY(read && read->pointsAt("127.0.0.1", 10809));

        // A second set replaces both host and port, and reading back shows the earlier values are
        // gone.
        proxy.setHttpProxy("proxy.example", 3128);
        readNow();
        QVERIFY(read && read->pointsAt("proxy.example", 3128));

        std::optional<bool> cleared;
        // clear reports through an optional callback; other tests pass {} when they do not care.
        proxy.clear([&cleared](bool succeeded) { cleared = succeeded; });
        readNow();
        QCOMPARE(cleared, std::optional<bool>(true));
        // After a clear the setting still reads as present, with manual false. A cleared proxy is
        // a known state, not an unreadable one.
        QVERIFY(read && !read->manual);
    }

    void readsKdeSettings() {
        QTemporaryDir bin;
        QFile script(bin.filePath("kreadconfig5"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The last argument names the key.
        script.write("#!/bin/sh\nfor a; do key=$a; done\n"
                     "case $key in ProxyType) echo 1 ;; httpProxy) echo 'http://127.0.0.1 10809' ;; esac\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + m_path);
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Kde);
        std::optional<ProxySetting> read;
        proxy.read([&read](const std::optional<ProxySetting>& setting) { read = setting; });
        QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 20000);
        QVERIFY(read->pointsAt("127.0.0.1", 10809));
    }

    // The whole connect path without a core. Connection writes the proxy journal before it touches
    // the proxy, and AppServices supplies the GNOME setter because the session names GNOME.
    // Disconnecting both clears the proxy and removes the journal entry.
    void theConnectionUsesThePlatformProxyAndKeepsTheJournal() {
        // The session names GNOME; AppServices builds the platform's own setter.
        QCOMPARE(qgetenv("XDG_CURRENT_DESKTOP"), QByteArray("GNOME"));
        QTemporaryDir base;
        AppPaths::setBaseDirectory(base.path());
        Connection connection;
        connectWithoutCore(connection);
        // Noted before the proxy changes.
        QVERIFY(proxy_journal::read("", 0).has_value());
        QTRY_COMPARE_WITH_TIMEOUT(currentGnomeProxy(), kProxyOn, 20000);
        bool finished = false;
        connection.disconnect(Connection::Reason::Toggled, [&finished] { finished = true; });
        // The clear and the journal are checked only after the disconnect callback has fired.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"));
        QVERIFY(!proxy_journal::read("", 0).has_value());
        AppPaths::setBaseDirectory(QString());
    }

    void aFailedClearKeepsTheJournal() {
        QTemporaryDir base;
        AppPaths::setBaseDirectory(base.path());
        Connection connection;
        connectWithoutCore(connection);
        QTRY_COMPARE_WITH_TIMEOUT(currentGnomeProxy(), kProxyOn, 20000);
        // The proxy tool is gone: the clear fails and the next start must still know the proxy is ours.
        qputenv("PATH", "/nonexistent");
        // Created after the proxy was set, so only the messages from the disconnect are captured.
        LogCapture log;
        bool finished = false;
        connection.disconnect(Connection::Reason::Toggled, [&finished] { finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
        QVERIFY(proxy_journal::read("", 0).has_value());
        QVERIFY(log.contains("System proxy command failed: gsettings could not be started"));
        qputenv("PATH", m_path);
        // Disconnected, but the note says the proxy is still ours: the next disconnect clears it.
        connection.disconnect(Connection::Reason::Exiting);
        // The Exiting disconnect passes no callback, so completion shows as the journal entry
        // disappearing.
        QTRY_VERIFY_WITH_TIMEOUT(!proxy_journal::read("", 0).has_value(), 20000);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"));
        AppPaths::setBaseDirectory(QString());
    }

    // The recorded calls fix the order. The set writes both proxy keys, then ProxyType 1, then
    // sends the reparse signal that tells running KIO programs. The clear writes only ProxyType 0
    // and sends the signal again, leaving the stored addresses in place.
    void writesKdeSettingsAndTellsRunningPrograms() {
        QTemporaryDir bin;
        const QString calls = installRecorders(bin, {"kwriteconfig5", "dbus-send"});
        QVERIFY(!calls.isEmpty());
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Kde);
        proxy.setHttpProxy("127.0.0.1", 10809);
        proxy.clear({});
        waitUntilIdle(proxy);
        QFile file(calls);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString write = "kwriteconfig5 [--file] [kioslaverc] [--group] [Proxy Settings] [--key] ";
        const QString reparse = "dbus-send [--type=signal] [/KIO/Scheduler] "
                                "[org.kde.KIO.Scheduler.reparseSlaveConfiguration] [string:]";
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{write + "[httpProxy] [http://127.0.0.1 10809]",
                              write + "[httpsProxy] [http://127.0.0.1 10809]", write + "[ProxyType] [1]",
                              reparse, write + "[ProxyType] [0]", reparse}));
    }

    void aFailingChangeIsLoggedAndTheRestGoesOn() {
        QTemporaryDir bin;
        // kwriteconfig is missing; dbus-send is there.
        const QString calls = installRecorders(bin, {"dbus-send"});
        // PATH now holds only the recorder directory, so kwriteconfig5 cannot be found at all.
        qputenv("PATH", bin.path().toUtf8());
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Kde);
        LogCapture log;
        proxy.clear({});
        waitUntilIdle(proxy);
        // Exactly one line: the failed write is logged once, and the queue still goes on to the
        // dbus-send recorded below.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(
            log.lines().at(0).startsWith("System proxy command failed: kwriteconfig5 could not be started"));
        QFile file(calls);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("dbus-send "));
    }

    void aRefusedChangeIsLogged() {
        QTemporaryDir bin;
        QFile script(bin.filePath("gsettings"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // A gsettings that always fails with exit code 1, so every command this proxy issues is
        // refused.
        script.write("#!/bin/sh\necho 'No such schema' >&2\nexit 1\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + m_path);
        DesktopSystemProxy proxy(DesktopSystemProxy::Desktop::Gnome);
        LogCapture log;
        std::optional<bool> cleared;
        proxy.clear([&cleared](bool succeeded) { cleared = succeeded; });
        std::optional<std::optional<ProxySetting>> read;
        proxy.read([&read](const std::optional<ProxySetting>& setting) { read = setting; });
        waitUntilIdle(proxy);
        // One log line each for the clear and for the read. Both commands are issued even though
        // the first one failed.
        QCOMPARE(log.lines(), (QStringList{"System proxy command failed: gsettings ended with code 1",
                                           "System proxy command failed: gsettings ended with code 1"}));
        // A refused command makes clear report false through its callback.
        QCOMPARE(cleared, std::optional<bool>(false));
        // An unreadable setting is not taken for "no proxy".
        QVERIFY(read.has_value() && !read->has_value());
    }
};

// Uses QCoreApplication; the tests need only the event loop that drives the queued processes.
QTEST_GUILESS_MAIN(DesktopSystemProxyTest)
#include "desktop_system_proxy_test.moc"
