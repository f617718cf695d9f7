// test-needs: port10809
#include "backend/account_server.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/provider_links.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/navigator.h"
#include "shell/window_control.h"
#include "support/connection_without_core.h"
#include "support/log_capture.h"
#include "support/recording_system_proxy.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "ui/page_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The path the subscription panel asks for the due date.
const QByteArray kDuePath = "/ssr/ssr-user/dueDate";

// An invalid QColor when no item has that name, so the comparison fails instead of crashing.
QColor colorOf(const UiHarness& ui, const QString& objectName) {
    QQuickItem* item = ui.find(objectName);
    return item ? item->property("color").value<QColor>() : QColor();
}
} // namespace

// The panels the home page hosts: the subscription time panel and the side menu.
class HomePanelsTest : public QObject {
    Q_OBJECT

private:
    ClientTestEnvironment m_client;
    RecordingUrlLauncher* m_launcher = nullptr;

private slots:
    void initTestCase() { page_fixture::useAccountServer(m_client); }

    // Settings are reset so a token or line stored by an earlier test can't leak in; a new
    // launcher makes `opened` start empty.
    void init() {
        m_client.resetSettings();
        m_launcher = RecordingUrlLauncher::install();
    }

    // With the reply delayed, the placeholder due-date line is checked first. The reply
    // "2025-01-31 23:59:59" is then shown as its date part followed by two spaces and the suffix,
    // so the time of day is dropped.
    void userTimeTextAndColours() {
        ScriptedServer::Reply slow;
        slow.body = R"({"statusCode":200,"statusText":"ok","data":"2025-01-31 23:59:59"})";
        slow.delayMs = 300;
        m_client.server().setReply(kDuePath, slow);
        UiHarness ui;
        QQuickItem* panel =
            page_fixture::createItem(ui, "panels/UserTime.qml", {{"isOn", false}, {"width", 460}});
        QVERIFY(panel);
        panel->setPosition({20, 300});
        QVERIFY(ui.findText("我的时长"));
        QVERIFY(ui.findText("国际加速器"));
        QVERIFY(ui.findText("已用 0M / 总计 无限制"));
        QCOMPARE(ui.find("dueDateLine")->property("text").toString(), QString("获取中........ 到期"));
        QCOMPARE(ui.find("usageBar")->width(), 170.0);
        QCOMPARE(ui.find("rechargeButton")->size(), QSizeF(80, 25));
        QCOMPARE(colorOf(ui, "userTimeHeading"), QColor::fromRgba(0xFFBDBDBD));
        QCOMPARE(colorOf(ui, "userTimeCardBackground"), kDarkSurfaceColor());

        QTRY_COMPARE(ui.find("dueDateLine")->property("text").toString(), QString("2025-01-31  到期"));
        page_fixture::screenshot(ui, "user-time-off");

        // Switching isOn recolours the panel without fetching again, so the date line still shows
        // the first reply.
        panel->setProperty("isOn", true);
        QCOMPARE(colorOf(ui, "userTimeHeading"), kGrayColor());
        QCOMPARE(colorOf(ui, "userTimeRefreshIcon"), kGrayColor());
        QCOMPARE(colorOf(ui, "userTimeCardBackground"), QColor(Qt::white));
        QCOMPARE(colorOf(ui, "usageBarTrack"), QColor(Qt::black));
        QCOMPARE(colorOf(ui, "usageBarFill"), QColor::fromRgba(0xFFFDD835));
        QCOMPARE(ui.find("dueDateLine")->property("text").toString(), QString("2025-01-31  到期"));
        page_fixture::screenshot(ui, "user-time-on");

        // The server's answer is changed first, so the refresh must make one new request to show
        // the new date.
        m_client.server().setJson(kDuePath,
                                  R"({"statusCode":200,"statusText":"ok","data":"2026-06-30 08:00:00"})");
        const qsizetype before = m_client.server().requestsTo(kDuePath).size();
        UiHarness::click(ui.find("userTimeRefresh"));
        QTRY_COMPARE(ui.find("dueDateLine")->property("text").toString(), QString("2026-06-30  到期"));
        QCOMPARE(m_client.server().requestsTo(kDuePath).size(), before + 1);

        // The recharge button navigates to the payment page.
        UiHarness::click(ui.find("rechargeButton"));
        QVERIFY(ui.waitForPage("PaymentPage"));
        delete panel;
    }

    void menuEntriesInOrderAndTheirActions() {
        UiHarness ui;
        QQuickItem* menu =
            page_fixture::createItem(ui, "panels/MenuScreen.qml", {{"width", 320}, {"height", 820}});
        QVERIFY(menu);
        QCOMPARE(menu->property("color").value<QColor>(), QColor("#3F51B5"));
        QStringList titles;
        // Entries are used by index below: 0 recharge, 1 website, 2 contact, 3 resources, 4 FAQ.
        const QList<QQuickItem*> entries = UiHarness::findAll(menu, "menuEntry");
        for (QQuickItem* entry : entries)
            titles.append(entry->property("text").toString());
        QCOMPARE(titles, (QStringList{"充值", "官网", "联系方式", "共享资源", "常见问题"}));
        QVERIFY(ui.find("logoutEntry")->y() > entries.last()->y());
        QVERIFY(ui.find("menuLogo"));
        // The logo is decoded in the background; only the picture waits for it.
        auto* logo = ui.find("menuLogo")->findChild<QQuickItem*>("circularPicture");
        QVERIFY(logo);
        QTRY_VERIFY(logo->property("loaded").toBool());
        page_fixture::screenshot(ui, "menu");

        // The capture starts before the taps, so only the log lines they cause are checked.
        LogCapture log;
        UiHarness::click(entries.at(0));
        QVERIFY(ui.waitForPage("PaymentPage"));
        QVERIFY(log.lines().contains("充值"));
        UiHarness::click(entries.at(3));
        QVERIFY(ui.waitForPage("Resources"));
        UiHarness::click(entries.at(4));
        QVERIFY(ui.waitForPage("AnswerPage"));
        // Resources is still under AnswerPage, so the menu pushed both pages.
        AppServices::navigator().pop();
        QVERIFY(ui.waitForPage("Resources"));

        // The website is read at the tap: the built-in one, then what a version answer set.
        const QString builtIn = AppServices::providerLinks().website;
        UiHarness::click(entries.at(1));
        AppServices::providerLinks().website = "https://from-version-answer.example/";
        UiHarness::click(entries.at(1));
        UiHarness::click(entries.at(2));
        QCOMPARE(m_launcher->opened, (QStringList{builtIn, "https://from-version-answer.example/",
                                                  AppServices::providerLinks().contact}));
        delete menu;
    }

    void leftwardDragClosesTheMenu() {
        UiHarness ui;
        QQuickItem* menu =
            page_fixture::createItem(ui, "panels/MenuScreen.qml", {{"width", 320}, {"height", 820}});
        QSignalSpy closes(menu, SIGNAL(closeRequested()));
        // Eight moves of 5 px take the press 40 px to the left before the release; at least one
        // closeRequested is required.
        QPoint at(200, 400);
        QTest::mousePress(ui.window(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 8; ++i) {
            at.rx() -= 5;
            QTest::mouseMove(ui.window(), at);
        }
        QTest::mouseRelease(ui.window(), Qt::LeftButton, {}, at);
        QVERIFY(closes.count() >= 1);
        delete menu;
    }

    // The recording proxy is installed before the menu is built. A token is stored, the connection
    // is turned on without a core, and preventClose is set, so logout must undo each of them.
    // Recorded calls are cleared so only logout's "clear" remains.
    void logoutStepsRun() {
        auto proxy = std::make_unique<RecordingSystemProxy>();
        RecordingSystemProxy* recording = proxy.get();
        AppServices::setSystemProxy(std::move(proxy));
        UiHarness ui;
        QQuickItem* menu =
            page_fixture::createItem(ui, "panels/MenuScreen.qml", {{"width", 320}, {"height", 820}});
        PreferenceStore::write(preference_key::token, "token-x");
        connectWithoutCore(AppServices::connection());
        recording->calls.clear();
        AppServices::window().setPreventClose(true);
        LogCapture log;
        UiHarness::click(ui.find("logoutEntry"));
        QCOMPARE(PreferenceStore::read(preference_key::token), std::nullopt);
        QCOMPARE(AppServices::connection().isOn(), false);
        QVERIFY(!AppServices::window().isPreventClose());
        QCOMPARE(recording->calls, QStringList{"clear"});
        QVERIFY(log.lines().contains("退出中..."));
        // Logout ends on the login page with it as the only entry on the stack.
        QVERIFY(ui.waitForPage("LoginPage"));
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/login"});
        delete menu;
    }
};

NIMBREL_UI_TEST_MAIN(HomePanelsTest)
#include "home_panels_test.moc"
