// test-needs: port10809
#include "backend/preference_keys.h"
#include "home/home_page_state.h"
#include "platform/tray.h"
#include "shell/app_services.h"
#include "shell/dialog_kit.h"
#include "shell/toast.h"
#include "shell/window_control.h"
#include "support/log_capture.h"
#include "support/toast_recorder.h"
#include "unit/home_test_fixture.h"

namespace {
const QByteArray kInfoPath = "/ssr/ssr-line/v2rayWinInfo/7";
} // namespace

// The tray menu's entries, carried out by the same service the icon calls.
class TrayActionsTest : public QObject {
    Q_OBJECT

private:
    HomeTestFixture m_fixture;
    std::unique_ptr<HomePageState> m_home;

    // Actions go through the shared tray service, the same one the tray icon uses, not through the
    // home page.
    Tray& tray() { return AppServices::tray(); }

    // A zero start delay and a 50 ms close delay keep connect and quit fast enough for the QTRY
    // waits.
    void openHomePage() {
        m_home = std::make_unique<HomePageState>();
        m_fixture.connection().setStartDelayMs(0);
        m_home->setCloseDelayMs(50);
        m_home->initialize();
    }

    void connectFromTray(LogCapture& log) {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        m_fixture.setEnvelope(kInfoPath, QJsonObject{{"userId", "b-a"}, {"data", "{\"id\":\"tmpUserId\"}"}});
        tray().toggleConnection();
        QTRY_VERIFY(m_home->isOn());
        QTRY_VERIFY(log.contains(QStringLiteral("启动exe文件中====")));
    }

private slots:
    void initTestCase() { m_fixture.setUpOnce(); }
    void init() { m_fixture.setUp(); }
    // Dropping the home page between cases takes away what the tray may toggle.
    void cleanup() { m_home.reset(); }

    // With no home page, toggling sends no line-info request and the action text stays at its
    // disconnected label.
    void withoutTheHomePageOnlyShowAndQuitWork() {
        QCOMPARE(tray().connectionActionText(), QString("连接"));
        QVERIFY(!tray().canToggleConnection());
        tray().toggleConnection();
        QVERIFY(m_fixture.server().requestsTo(kInfoPath).isEmpty());
        tray().quit();
        QVERIFY(AppServices::window().isDestroyed());
    }

    void connectAndDisconnect() {
        openHomePage();
        LogCapture log;
        QVERIFY(tray().canToggleConnection());
        QCOMPARE(tray().connectionActionText(), QString("连接"));
        connectFromTray(log);
        QCOMPARE(tray().connectionActionText(), QString("断开"));
        // Connecting sets the system proxy to local port 10809, the port named in the test-needs
        // line.
        QCOMPARE(m_fixture.proxy().calls, QStringList{"set 127.0.0.1:10809"});

        ToastRecorder toasts;
        tray().toggleConnection();
        QVERIFY(!m_home->isOn());
        QVERIFY(!m_fixture.connection().isOn());
        // Disconnecting changes state at once, shows one info toast and clears the proxy.
        QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "clear"}));
        QCOMPARE(tray().connectionActionText(), QString("连接"));
    }

    void theHomePageLeavingEndsItsEntries() {
        openHomePage();
        m_home.reset();
        // Destroying the home page alone must disable the tray's connection toggle.
        QVERIFY(!tray().canToggleConnection());
    }

    void showWindowBringsItBack() {
        QWindow window;
        AppServices::window().attach(&window);
        window.hide();
        tray().showWindow();
        // The window was hidden first, so showing it again proves the tray action took effect.
        QVERIFY(window.isVisible());
    }

    void quitWhileDisconnectedEndsAtOnce() {
        openHomePage();
        tray().quit();
        QVERIFY(AppServices::window().isDestroyed());
        // When disconnected, quit destroys the window at once and never touches the proxy.
        QVERIFY(m_fixture.proxy().calls.isEmpty());
    }

    void quitWhileConnectedCleansUpFirst() {
        openHomePage();
        LogCapture log;
        connectFromTray(log);
        // Clearing the recorded proxy calls leaves only what quit itself does.
        m_fixture.proxy().calls.clear();
        ToastRecorder toasts;
        tray().quit();
        // No question first: the menu entry is the user's answer.
        QVERIFY(!AppServices::dialogs().isVisible());
        QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
        QCOMPARE(m_fixture.proxy().calls, QStringList{"clear"});
        // The window still exists right after quit returns and is only destroyed later, which the
        // retry waits for.
        QVERIFY(!AppServices::window().isDestroyed());
        QTRY_VERIFY(AppServices::window().isDestroyed());
    }
};

QTEST_MAIN(TrayActionsTest)
#include "tray_actions_test.moc"
