/*
 * Drives the loading screen against candidate lists each case writes into
 * AppServices::accountServer() before building its UiHarness, so the new window probes those
 * addresses. The cases cover the window's setup, the waiting view, the failure view with its retry
 * and contact actions, and the replacement by the home page once one candidate answers. init
 * resets shared probe state first, because the account server object outlives each case.
 */
#include "backend/account_server.h"
#include "backend/provider_links.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/client_test_environment.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "support/ui_harness.h"

#include <QTest>

class LoadingScreenTest : public QObject {
    Q_OBJECT

private:
    // Five copies of one address, so every candidate slot probes the same place.
    static void allCandidates(const QString& url) {
        AppServices::accountServer().candidates = QStringList(5, url);
    }

    // True only for the waiting view: its text is present and the retry text is absent, which
    // tells it apart from the failure view.
    static bool waitingViewShown(const UiHarness& ui) {
        return ui.findText("服务器线路配置中,请您等待...") && !ui.findText("重试");
    }

private slots:
    // Clears the found flag an earlier success may have left and caps connect and receive at 300
    // ms each, so a list of failing candidates reaches the failure view well within the ten-second
    // waits.
    void init() {
        AppServices::accountServer().found = false;
        AppServices::accountServer().probeLimits.connectTimeoutMs = 300;
        AppServices::accountServer().probeLimits.receiveTimeoutMs = 300;
    }

    void windowIsSetUp() {
        allCandidates(ClientTestEnvironment::refusedUrl());
        UiHarness ui;
        QVERIFY(ui.window());
        QCOMPARE(ui.window()->title(), QString("Nimbrel加速器"));
        QCOMPARE(ui.window()->size(), QSize(500, 820));
        QVERIFY(ui.window()->isVisible());
        QCOMPARE(QCoreApplication::applicationName().isEmpty(), false);
    }

    void failureViewThenRetry() {
        const QString refused = ClientTestEnvironment::refusedUrl();
        allCandidates(refused);
        UiHarness ui;
        QVERIFY(waitingViewShown(ui));
        ui.screenshot("loading-waiting");

        QVERIFY(QTest::qWaitFor([&] { return ui.findText("无法连接服务器，请重试。") != nullptr; }, 10000));
        QVERIFY(ui.findText("重试"));
        QVERIFY(ui.findText("联系我们"));
        QVERIFY(!ui.findText("服务器线路配置中,请您等待..."));
        ui.screenshot("loading-failed");

        // Retry shows the waiting view at once and probes again; this time a server answers.
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/app/version", R"({"statusCode":200,"statusText":"ok","data":{}})");
        AppServices::accountServer().candidates =
            QStringList{refused, server.baseUrl(), refused, refused, refused};
        UiHarness::click(ui.findText("重试"));
        QVERIFY(waitingViewShown(ui));
        QVERIFY(ui.waitForPage("HomePage", 10000));
        // Home replaces the loading page instead of stacking on it: depth one, and the navigator
        // holds only /home.
        QCOMPARE(ui.stackDepth(), 1);
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/home"});
        QCOMPARE(server.requestsTo("/ssr/app/version").size(), 1);
    }

    void contactOpensTheContactAddress() {
        allCandidates(ClientTestEnvironment::refusedUrl());
        // Opened addresses are recorded; the last line puts a plain UrlLauncher back so later
        // cases do not keep the recorder.
        RecordingUrlLauncher* recording = RecordingUrlLauncher::install();
        UiHarness ui;
        QVERIFY(QTest::qWaitFor([&] { return ui.findText("联系我们") != nullptr; }, 10000));
        UiHarness::click(ui.findText("联系我们"));
        // Exactly one address is opened, the provider's contact link, and the failure text is
        // still there afterwards.
        QCOMPARE(recording->opened, QStringList{AppServices::providerLinks().contact});
        QVERIFY(ui.findText("无法连接服务器，请重试。"));
        AppServices::setUrlLauncher(std::make_unique<UrlLauncher>());
    }

    void successReplacesPageAndToastStays() {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/app/version", R"({"statusCode":200,"statusText":"ok","data":{}})");
        // The line list never comes: its busy text stays however slowly the page settles.
        ScriptedServer::Reply never;
        never.hang = true;
        server.setReply("/ssr/ssr-line/lines", never);
        allCandidates(server.baseUrl());
        UiHarness ui;
        QVERIFY(ui.waitForPage("HomePage"));
        QCOMPARE(ui.stackDepth(), 1);
        // Retried until the loading screen item is gone, since it may outlast the page switch.
        QTRY_VERIFY(!ui.find("loadingScreen"));
        // The overlay sits above the page stack: what it shows stays on screen over the new page
        // (the probe's toast, or the busy text the home page starts with).
        QVERIFY(AppServices::toast().isVisible());
        QVERIFY(!AppServices::toast().text().isEmpty());
        QVERIFY(ui.find("toastCard")->isVisible());
    }
};

NIMBREL_UI_TEST_MAIN(LoadingScreenTest)
#include "loading_screen_test.moc"
