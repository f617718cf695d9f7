// test-needs: port10809
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/provider_links.h"
#include "build_settings.h"
#include "panels/menu_screen_state.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/window_control.h"
#include "support/connection_without_core.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/recording_system_proxy.h"
#include "support/recording_url_launcher.h"
#include "ui/page_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The side menu's entries, their actions, the log-out and the closing drag.
class MenuScreenStateTest : public QObject {
    Q_OBJECT

private:
    // Set in each init; the launcher records each URL it is asked to open in its opened list.
    RecordingUrlLauncher* m_launcher = nullptr;

private slots:
    // Resets UI and settings so routes, links and preferences from an earlier test do not leak
    // into this one.
    void init() {
        AppServices::resetUi();
        AppServices::resetSettings();
        m_launcher = RecordingUrlLauncher::install();
    }

    // Checks the five entries' titles and icon glyphs in order, and that entriesForView wraps them
    // as MenuEntry values whose id is the Entry enum value.
    void entriesInOrder() {
        const QList<MenuScreenState::Item>& items = MenuScreenState::items();
        const QList<QPair<QString, QString>> expected{{"充值", "\ueafb"},
                                                      {"官网", "\ue894"},
                                                      {"联系方式", "\ue8a8"},
                                                      {"共享资源", "\ue2c8"},
                                                      {"常见问题", "\uf02f"}};
        QCOMPARE(items.size(), expected.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i).title, expected.at(i).first);
            QCOMPARE(items.at(i).icon, expected.at(i).second);
        }
        QCOMPARE(MenuScreenState::entriesForView().size(), 5);
        const auto shown = MenuScreenState::entriesForView().at(1).value<MenuEntry>();
        QCOMPARE(shown.id, static_cast<int>(MenuScreenState::Entry::Website));
        QCOMPARE(shown.title, QString("官网"));
    }

    // Each row gives the navigator stack after opening, the URLs launched and the log lines. Two
    // entries launch a link from the build settings, three push a route, only the recharge entry
    // logs, and an unknown number changes nothing.
    void openEntry_data() {
        using Entry = MenuScreenState::Entry;
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("log");
        // After resetUi the stack holds only the root route.
        const QStringList start{"/"};
        QTest::newRow("充值") << int(Entry::Recharge) << QStringList{"/", "/pay"} << QStringList{}
                              << QStringList{"充值"};
        QTest::newRow("官网") << int(Entry::Website) << start
                              << QStringList{QString::fromUtf8(build_settings::website)} << QStringList{};
        QTest::newRow("联系方式") << int(Entry::Contact) << start
                                  << QStringList{QString::fromUtf8(build_settings::contact)} << QStringList{};
        QTest::newRow("共享资源") << int(Entry::SharedWebsites) << QStringList{"/", "/resources"}
                                  << QStringList{} << QStringList{};
        QTest::newRow("常见问题") << int(Entry::Questions) << QStringList{"/", "/answer"} << QStringList{}
                                  << QStringList{};
        QTest::newRow("a number that is no entry") << 99 << start << QStringList{} << QStringList{};
    }
    // A fresh menu for each row; the log capture covers only the open call.
    void openEntry() {
        QFETCH(int, entry);
        LogCapture log;
        MenuScreenState menu;
        menu.open(entry);
        QTEST(AppServices::navigator().stack(), "stack");
        QTEST(m_launcher->opened, "opened");
        QTEST(log.lines(), "log");
    }

    // The website link is read from providerLinks at each open rather than when the menu is built,
    // so a change between two taps is followed.
    void websiteIsReadAtTheTap() {
        MenuScreenState menu;
        const QString builtIn = AppServices::providerLinks().website;
        menu.open(int(MenuScreenState::Entry::Website));
        AppServices::providerLinks().website = "https://server-said.example/";
        menu.open(int(MenuScreenState::Entry::Website));
        QCOMPARE(m_launcher->opened, (QStringList{builtIn, "https://server-said.example/"}));
    }

    // Logs out from a connected state with a page pushed over home, checking what is cleared, in
    // what order, and what is kept.
    void logout() {
        // The proxy journal and the core's files go to folders of this case.
        QTemporaryDir files;
        QVERIFY(files.isValid());
        // XDG_CONFIG_HOME and the base directory point at the temporary folder so files written
        // during log-out stay inside it.
        qputenv("XDG_CONFIG_HOME", files.path().toUtf8());
        AppPaths::setBaseDirectory(files.path());
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        // Notes, when the proxy is cleared, how far the log-out has come.
        QStringList snapshots;
        auto proxy = std::make_unique<RecordingSystemProxy>();
        // The snapshot is taken at the moment the system proxy is cleared, so it shows which
        // log-out steps ran before that step.
        proxy->onClear = [&snapshots] {
            snapshots.append(QStringLiteral("connected=%1 token=%2 preventClose=%3 route=%4")
                                 .arg(AppServices::connection().isOn())
                                 .arg(PreferenceStore::read(preference_key::token).value_or("none"))
                                 .arg(AppServices::window().isPreventClose())
                                 .arg(AppServices::navigator().currentRoute()));
        };
        AppServices::setSystemProxy(std::move(proxy));
        PreferenceStore::write(preference_key::token, "token-1");
        PreferenceStore::write(preference_key::selectedLineId, "7");
        Connection connection;
        AppServices::setConnection(&connection);
        // Turns the connection on without a running core, so log-out has a live connection to end.
        connectWithoutCore(connection);
        AppServices::window().setPreventClose(true);
        // A page pushed over the home page goes as well.
        AppServices::navigator().replace("/home");
        AppServices::navigator().push("/pay");
        LogCapture log;
        MenuScreenState menu;
        menu.logout();
        QCOMPARE(connection.isOn(), false);
        QCOMPARE(PreferenceStore::read(preference_key::token), std::nullopt);
        QVERIFY(log.lines().contains("退出中..."));
        // Connection and token go first; prevent-close and the page change come after the proxy.
        QCOMPARE(snapshots, QStringList{"connected=0 token=none preventClose=1 route=/pay"});
        QVERIFY(!AppServices::window().isPreventClose());
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/login"});
        // The line selection stays for the next login.
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("7"));
        // Removes the kept line selection so it does not reach later tests.
        PreferenceStore::remove(preference_key::selectedLineId);
        // Restores the default base directory for later tests.
        AppPaths::setBaseDirectory(QString());
    }

    // Logged out while disconnected: a proxy the client never set is not the client's to clear.
    void logoutWhileDisconnectedLeavesTheProxyAlone() {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        qputenv("XDG_CONFIG_HOME", files.path().toUtf8());
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        auto proxy = std::make_unique<RecordingSystemProxy>();
        RecordingSystemProxy* recorded = proxy.get();
        AppServices::setSystemProxy(std::move(proxy));
        Connection connection;
        AppServices::setConnection(&connection);
        MenuScreenState menu;
        menu.logout();
        // Gives any queued proxy work time to run before asserting that no proxy call was
        // recorded.
        QTest::qWait(100);
        QVERIFY(recorded->calls.isEmpty());
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/login"});
    }

    // A drag of 7 px to the left closes the menu, while 6 px to the left or any move to the right
    // does not.
    void leftwardDragCloses_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<int>("closes");
        QTest::newRow("7 px left") << qreal(-7) << 1;
        QTest::newRow("6 px left") << qreal(-6) << 0;
        QTest::newRow("right") << qreal(40) << 0;
    }
    // Each row uses a new menu and a single dragMoved call, so closes counts only that one move.
    void leftwardDragCloses() {
        QFETCH(qreal, offset);
        MenuScreenState menu;
        QSignalSpy closes(&menu, &MenuScreenState::closeRequested);
        menu.dragMoved(offset);
        QTEST(int(closes.count()), "closes");
    }
};

QTEST_MAIN(MenuScreenStateTest)
#include "menu_screen_state_test.moc"
