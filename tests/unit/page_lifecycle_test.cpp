// test-needs: port10809
#include "backend/preference_keys.h"
#include "backend/provider_links.h"
#include "build_settings.h"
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
// Path of the version request; tests script its reply and count requests to it, since the server
// keeps its request log across tests.
const QByteArray kVersionPath = "/ssr/windows/version";
// Path the watchdog polls; the "code" member of the reply's data decides whether a connected page
// disconnects.
const QByteArray kLinkPath = "/ssr/ssr-user/linkData";
// Line-info request sent by the power button; its last segment matches the selected line id "7"
// that connectThroughRoad writes, and tests count it to show that only connecting sends it.
const QByteArray kInfoPath = "/ssr/ssr-line/v2rayWinInfo/7";
// Expected whole log line after a failed version check, compared exactly by versionCheckFailure.
const QString kFailureLine = QStringLiteral(
    "----------------------------->>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
// Written out with QJsonDocument: addresses contain "//", which the meta-object compiler would
// take for a comment inside a raw string.
QByteArray versionReply(const QJsonValue& data) {
    // Wraps any data value in a status-200 envelope, compact, so each versionCheck row differs
    // only in its data member.
    return QJsonDocument(QJsonObject{{"statusCode", 200}, {"statusText", "ok"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// Link config written beside the program by writeLinkConfig; closing tests check that the base
// copy still equals these bytes after a confirmed or cancelled close.
const QByteArray kLinkConfig = R"({"outbounds":[{"settings":{"vnext":[{"address":"line.example","port":443,)"
                               R"("users":[{"id":"someone"}]}]}}]})";
} // namespace

// Each slot gets a fresh fixture setup from init() and loses its page in cleanup(), so no
// HomePageState, listener or timer carries over between tests.
class PageLifecycleTest : public QObject {
    Q_OBJECT

private:
    // Set up once per run in initTestCase and again before each test in init.
    HomeTestFixture m_fixture;
    // Owned page; resetting it is how tests remove the page and check that listeners and the
    // watchdog go with it.
    std::unique_ptr<HomePageState> m_state;

    // A page whose version check finds nothing to report.
    void makeInitializedState(int watchdogMs = HomePageState::kWatchdogIntervalMs) {
        // Version "0.0.5" is the reply the "equal version" row shows to open no dialog, so the
        // page starts without an update dialog.
        m_fixture.setEnvelope(kVersionPath, QJsonObject{{"windowsVersion", "0.0.5"}});
        m_state = std::make_unique<HomePageState>();
        m_state->setWatchdogIntervalMs(watchdogMs);
        // Quick start and a 150 ms close delay, shorter than the 300 ms waits the closing tests
        // use to show no close is still pending.
        m_fixture.connection().setStartDelayMs(0);
        m_fixture.connection().setPlaceholderDelayMs(50);
        m_state->setCloseDelayMs(150);
        // The setters run first so the watchdog that initialize starts already uses watchdogMs and
        // the close delay is in place.
        m_state->initialize();
    }

    // Connected through the real road with a stand-in core that does not listen.
    void connectThroughRoad(LogCapture& log) {
        m_fixture.installStandingCore();
        // The line id has to be written before pressing, so the request goes to kInfoPath.
        PreferenceStore::write(preference_key::selectedLineId, "7");
        // The "data" member is JSON carried as a string, not a nested object.
        m_fixture.setEnvelope(kInfoPath, QJsonObject{{"userId", "b-a"}, {"data", "{\"id\":\"tmpUserId\"}"}});
        m_state->pressPowerButton();
        // Three waits in order: the page reports on, the core start is logged, and the user's
        // connect/config.json holds the expected address, port and type.
        QTRY_VERIFY(m_state->isOn());
        QTRY_VERIFY(log.contains(QStringLiteral("启动exe文件中====")));
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"),
                     QByteArray(R"({"ip":"127.0.0.1","port":"8080","type":"m2vq7zkp5=8xw1t"})"));
        // Recorded proxy calls are cleared so later checks see only calls made after connecting,
        // such as the single "clear" on disconnect.
        m_fixture.proxy().calls.clear();
    }

    void writeLinkConfig() {
        // Writes to the base path, not the user path; a failing QVERIFY here returns from this
        // helper only.
        QVERIFY(QDir().mkpath(m_fixture.basePath("link")));
        QFile file(m_fixture.basePath("link/config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kLinkConfig);
    }

private slots:
    void initTestCase() { m_fixture.setUpOnce(); }
    void init() { m_fixture.setUp(); }
    // Dropping the page here releases its window and tray listeners before the next test.
    void cleanup() { m_state.reset(); }

    // Initialization shows the loading toast, leaves the page off, makes the window fixed-size and
    // close-preventing, registers the page as window and tray listener, and sends one version
    // request.
    void initialisationSetsUpThePage() {
        ToastRecorder toasts;
        // Counted before creation because the shared server already holds earlier tests' requests.
        const qsizetype versionChecks = m_fixture.server().requestsTo(kVersionPath).size();
        makeInitializedState();
        QCOMPARE(toasts.shown().value(0), QString("loading:正在检查版本信息..."));
        QVERIFY(!m_state->isOn());
        WindowControl& window = AppServices::window();
        QVERIFY(!window.isResizable());
        QVERIFY(window.isPreventClose());
        QVERIFY(window.hasListener(m_state.get()));
        QVERIFY(AppServices::tray().hasListener(m_state.get()));
        // Retried because the version request leaves asynchronously after initialize returns.
        QTRY_COMPARE(m_fixture.server().requestsTo(kVersionPath).size(), versionChecks + 1);

        // Removal lets go of both listeners; prevent-close stays as it is.
        HomePageState* removed = m_state.get();
        m_state.reset();
        QVERIFY(!window.hasListener(removed));
        QVERIFY(!AppServices::tray().hasListener(removed));
        QVERIFY(window.isPreventClose());
    }

    // Only the text "1" while connected disconnects; number 1, "0", a missing code, null or list
    // data and "1 " with a space do not. codeLine is the value the page logs for the code, "null"
    // when there is no code member.
    void theWatchdogActsOnlyOnTheText1WhileConnected_data() {
        QTest::addColumn<QByteArray>("linkReply"); // whole envelope
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("disconnects");
        QTest::addColumn<QString>("codeLine");

        const QByteArray textOne = R"({"statusCode":200,"statusText":"ok","data":{"code":"1"}})";
        QTest::newRow("text 1 while connected") << textOne << true << true << "1";
        QTest::newRow("text 1 while disconnected") << textOne << false << false << "1";
        QTest::newRow("number 1") << QByteArray(R"({"statusCode":200,"data":{"code":1}})") << true << false
                                  << "1";
        QTest::newRow("text 0") << QByteArray(R"({"statusCode":200,"data":{"code":"0"}})") << true << false
                                << "0";
        QTest::newRow("no code") << QByteArray(R"({"statusCode":200,"data":{"other":"1"}})") << true << false
                                 << "null";
        QTest::newRow("data null") << QByteArray(R"({"statusCode":200,"data":null})") << true << false
                                   << "null";
        QTest::newRow("data a list") << QByteArray(R"({"statusCode":200,"data":["1"]})") << true << false
                                     << "null";
        QTest::newRow("text 1 with space")
            << QByteArray(R"({"statusCode":200,"data":{"code":"1 "}})") << true << false << "1 ";
    }

    // Optionally connects, then restarts the watchdog at 40 ms against the row's reply and checks
    // what one round of checks did.
    void theWatchdogActsOnlyOnTheText1WhileConnected() {
        QFETCH(QByteArray, linkReply);
        QFETCH(bool, connected);
        QFETCH(bool, disconnects);
        QFETCH(QString, codeLine);
        LogCapture log;
        // Counted before connecting, so connectThroughRoad's own info request is the only one
        // expected.
        const qsizetype infoRequests = m_fixture.server().requestsTo(kInfoPath).size();
        makeInitializedState();
        if (connected)
            connectThroughRoad(log);
        ToastRecorder toasts;
        // Cleared after connecting so the check for the closing line sees only what the watchdog
        // logged.
        log.clear();
        m_fixture.server().setJson(kLinkPath, linkReply);
        const qsizetype before = m_fixture.server().requestsTo(kLinkPath).size();
        // The new interval is set before startTimer so the restarted watchdog runs every 40 ms.
        m_state->setWatchdogIntervalMs(40);
        m_state->startTimer();
        // Two checks: the first has been handled completely when the second is sent.
        QTRY_VERIFY(m_fixture.server().requestsTo(kLinkPath).size() >= before + 2);
        // Waits until the row's code value has been logged.
        QTRY_VERIFY(log.lines().contains(codeLine));

        // For the disconnecting row the page and connection are off, the proxy got one "clear" and
        // one info toast was shown; every other row changes nothing.
        QCOMPARE(m_state->isOn(), connected && !disconnects);
        QCOMPARE(m_fixture.connection().isOn(), connected && !disconnects);
        QCOMPARE(log.lines().contains(QStringLiteral("关闭")), disconnects);
        QCOMPARE(m_fixture.proxy().calls, disconnects ? QStringList{"clear"} : QStringList{});
        QCOMPARE(toasts.shown(), disconnects ? QStringList{"info:关闭中..."} : QStringList{});
        // The watchdog never connects.
        QCOMPARE(m_fixture.server().requestsTo(kInfoPath).size(), infoRequests + (connected ? 1 : 0));
    }

    // A 502 reply from the link path is logged on each check and leaves the page off, with no
    // toast or reconnect.
    void aFailedCheckIsOnlyLogged() {
        LogCapture log;
        ScriptedServer::Reply broken;
        broken.status = 502;
        broken.body = "bad gateway";
        m_fixture.server().setReply(kLinkPath, broken);
        const qsizetype before = m_fixture.server().requestsTo(kLinkPath).size();
        makeInitializedState(40);
        // Two requests ensure the first failure was handled before checking the log.
        QTRY_VERIFY(m_fixture.server().requestsTo(kLinkPath).size() >= before + 2);
        QTRY_VERIFY(log.lines().contains(QStringLiteral("连接报错")));
        QVERIFY(!m_state->isOn());
    }

    void theWatchdogStopsWithThePage() {
        // Code "0" keeps every check from acting, so only the request count matters here.
        m_fixture.server().setJson(kLinkPath, R"({"statusCode":200,"data":{"code":"0"}})");
        const qsizetype before = m_fixture.server().requestsTo(kLinkPath).size();
        makeInitializedState(30);
        QTRY_VERIFY(m_fixture.server().requestsTo(kLinkPath).size() >= before + 1);
        m_state.reset();
        // Measured right after the page is destroyed.
        const qsizetype after = m_fixture.server().requestsTo(kLinkPath).size();
        // Ten periods: a running watchdog would send about ten checks; one that was already
        // on the wire when the page closed may still reach the server.
        QTest::qWait(300);
        QVERIFY(m_fixture.server().requestsTo(kLinkPath).size() <= after + 1);
    }

    // With no connection, a close event destroys the window at once, shows no dialog, touches no
    // proxy setting and logs exactly three lines.
    void closingWhileDisconnectedEndsAtOnce() {
        makeInitializedState();
        // Created after initialize so only the close handling's lines are captured.
        LogCapture log;
        AppServices::window().notify(QStringLiteral("close"));
        QVERIFY(AppServices::window().isDestroyed());
        QVERIFY(!AppServices::dialogs().isVisible());
        QCOMPARE(log.lines(), (QStringList{"未连接时关闭窗口", "关闭窗口", "close"}));
        QVERIFY(m_fixture.proxy().calls.isEmpty());
    }

    void closingWhileConnected_data() {
        // "outside" dismisses the dialog by clicking beside it and must act like cancel.
        QTest::addColumn<QString>("answer"); // "cancel", "outside", "confirm"
        QTest::newRow("cancel keeps everything") << "cancel";
        QTest::newRow("a click outside is a cancel") << "outside";
        QTest::newRow("confirm cleans up, then closes") << "confirm";
    }

    // Connected and with a link file, a close event opens a confirm dialog; the answer decides
    // whether cleanup and destruction happen.
    void closingWhileConnected() {
        QFETCH(QString, answer);
        LogCapture log;
        makeInitializedState();
        connectThroughRoad(log);
        // The link file is written after connecting so the confirm branch has a base copy to reset
        // into the user's copy.
        writeLinkConfig();
        ToastRecorder toasts;
        log.clear();

        AppServices::window().notify(QStringLiteral("close"));
        DialogKit& dialog = AppServices::dialogs();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.kind(), DialogKit::Kind::Confirm);
        QCOMPARE(dialog.title(), QString("确定退出吗？"));
        QCOMPARE(dialog.text(), QString());
        QCOMPARE(dialog.cancelText(), QString("取消"));
        QCOMPARE(dialog.okText(), QString("确定"));
        // The handler does not wait for the answer.
        QCOMPARE(log.lines(), (QStringList{"关闭窗口", "close"}));
        QVERIFY(!AppServices::window().isDestroyed());

        if (answer == QLatin1String("confirm")) {
            // The toast and proxy clear happen synchronously on OK; the dialog stays visible and
            // the window lives until the 150 ms close delay passes.
            dialog.pressOk();
            QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
            QCOMPARE(m_fixture.proxy().calls, QStringList{"clear"});
            QVERIFY(dialog.isVisible());
            QVERIFY(!AppServices::window().isDestroyed());
            QTRY_VERIFY(AppServices::window().isDestroyed());
            QVERIFY(log.lines().contains(QStringLiteral("JSON文件已成功修改。")));
            const QByteArray reset = QByteArray("{\"outbounds\":[{\"settings\":{\"vnext\":[{\"address\":"
                                                "\"127.0.0.1\",\"port\":8080,\"users\":[{\"id\":\"") +
                                     build_settings::linkResetUserId + "\"}]}]}}]}";
            // The user's own copy is reset; the file shipped beside the program stays as it was.
            QCOMPARE(m_fixture.readUserFile("link/config.json"), reset);
            QCOMPARE(m_fixture.readBaseFile("link/config.json"), kLinkConfig);
            // The connection is down before the program ends.
            QVERIFY(!m_state->isOn());
            QVERIFY(!m_fixture.connection().isOn());
            return;
        }
        // Both non-confirm answers hide the dialog and must leave the connection, proxy, link
        // files and toasts untouched.
        if (answer == QLatin1String("cancel"))
            dialog.pressCancel();
        else
            dialog.pressOutside();
        QVERIFY(!dialog.isVisible());
        // The wait outlasts the 150 ms close delay, so a close scheduled anyway would show here.
        QTest::qWait(300); // longer than the close delay
        QVERIFY(!AppServices::window().isDestroyed());
        QVERIFY(m_state->isOn());
        QVERIFY(m_fixture.connection().isOn());
        QVERIFY(m_fixture.proxy().calls.isEmpty());
        QCOMPARE(m_fixture.readBaseFile("link/config.json"), kLinkConfig);
        // No user copy is created when the close is cancelled.
        QVERIFY(!QFile::exists(m_fixture.userPath("link/config.json")));
        QVERIFY(toasts.shown().isEmpty());
    }

    // A confirmed close without any link file still clears the proxy and destroys the window, and
    // creates no link file in either place.
    void closingGoesOnWithoutALinkFile() {
        LogCapture log;
        makeInitializedState();
        connectThroughRoad(log);
        AppServices::window().notify(QStringLiteral("close"));
        AppServices::dialogs().pressOk();
        QTRY_VERIFY(AppServices::window().isDestroyed());
        QVERIFY(!QFile::exists(m_fixture.basePath("link/config.json")));
        QVERIFY(!QFile::exists(m_fixture.userPath("link/config.json")));
        QCOMPARE(m_fixture.proxy().calls, QStringList{"clear"});
    }

    void otherWindowEventsAreOnlyLogged() {
        makeInitializedState();
        LogCapture log;
        // Each event name is logged as it is and nothing else happens.
        for (const char* name : {"move", "resize", "focus", "blur", "minimize"})
            AppServices::window().notify(QString::fromLatin1(name));
        QCOMPARE(log.lines(), (QStringList{"move", "resize", "focus", "blur", "minimize"}));
        QVERIFY(!AppServices::window().isDestroyed());
        QVERIFY(!AppServices::dialogs().isVisible());
    }

    // Rows show the rules: the dialog appears when windowsVersion is text other than "0.0.5" or is
    // missing; a number version, or a data value that is not an object, shows none; contact and
    // website are replaced only by text; a website of another kind stops handling before the
    // dialog, after contact was taken.
    void versionCheck_data() {
        QTest::addColumn<QByteArray>("reply"); // whole envelope
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("dialogText");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("contact");

        // Built-in links the page keeps when the reply gives none.
        const QString builtInWebsite = QString::fromUtf8(build_settings::website);
        const QString builtInContact = QString::fromUtf8(build_settings::contact);
        QTest::newRow("equal version") << versionReply(QJsonObject{{"windowsVersion", "0.0.5"}}) << false
                                       << "" << builtInWebsite << builtInContact;
        QTest::newRow("an older version is also different")
            << versionReply(QJsonObject{{"windowsVersion", "0.0.4"},
                                        {"windowsContent", "请更新"},
                                        {"website", "https://new.example/dl"}})
            << true << "请更新"
            << "https://new.example/dl" << builtInContact;
        QTest::newRow("missing website keeps the built-in one")
            << versionReply(QJsonObject{{"windowsVersion", "0.0.6"}, {"windowsContent", "新版本"}}) << true
            << "新版本" << builtInWebsite << builtInContact;
        QTest::newRow("contact replaced, null website kept")
            << versionReply(QJsonObject{{"windowsVersion", "0.0.5"},
                                        {"contact", "https://chat.example/new"},
                                        {"website", QJsonValue::Null}})
            << false << "" << builtInWebsite << "https://chat.example/new";
        QTest::newRow("no version at all") << versionReply(QJsonObject{{"windowsContent", QJsonValue::Null}})
                                           << true << "" << builtInWebsite << builtInContact;
        QTest::newRow("version is a number")
            << versionReply(QJsonObject{{"windowsVersion", 5}, {"contact", "https://chat.example/c"}})
            << false << "" << builtInWebsite << "https://chat.example/c";
        QTest::newRow("website of the wrong kind ends at that member")
            << versionReply(QJsonObject{
                   {"windowsVersion", "9"}, {"contact", "https://chat.example/c"}, {"website", 42}})
            << false << "" << builtInWebsite << "https://chat.example/c";
        QTest::newRow("no data object")
            << versionReply("0.0.6") << false << "" << builtInWebsite << builtInContact;
        QTest::newRow("version compared as exact text")
            << versionReply(QJsonObject{{"windowsVersion", "0.0.5 "}}) << true << "" << builtInWebsite
            << builtInContact;
    }

    // A page that was never initialized checks the version directly, so only the version reply's
    // effects are seen.
    void versionCheck() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, dialog);
        QFETCH(QString, dialogText);
        QFETCH(QString, website);
        QFETCH(QString, contact);
        m_fixture.server().setJson(kVersionPath, reply);
        LogCapture log;
        ToastRecorder toasts;
        m_state = std::make_unique<HomePageState>();
        m_state->checkVersion();
        // The loading toast is shown synchronously, before the reply arrives.
        QCOMPARE(toasts.shown(), QStringList{"loading:正在检查版本信息..."});
        // The version log line marks the reply as handled, after which the toast is hidden and
        // links are updated.
        QTRY_VERIFY(log.contains(QStringLiteral("版本信息：")));
        QVERIFY(!AppServices::toast().isVisible());
        QCOMPARE(AppServices::providerLinks().website, website);
        QCOMPARE(AppServices::providerLinks().contact, contact);
        DialogKit& kit = AppServices::dialogs();
        QCOMPARE(kit.isVisible(), dialog);
        if (!dialog)
            return;
        QCOMPARE(kit.kind(), DialogKit::Kind::Single);
        QCOMPARE(kit.title(), QString());
        QCOMPARE(kit.text(), dialogText);
        QCOMPARE(kit.okText(), QString("更新"));
        // The button opens the website every time and never closes the dialog; nor does a click outside.
        kit.pressOk();
        kit.pressOk();
        kit.pressOutside();
        QVERIFY(kit.isVisible());
        // Two OK presses give two opens of the same website.
        QCOMPARE(m_fixture.launcher().opened, (QStringList{website, website}));
    }

    // A failure arrives either as a non-200 status inside an HTTP 200 envelope or as a non-200
    // HTTP status.
    void versionCheckFailure_data() {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error envelope")
            << 200 << QByteArray(R"({"statusCode":500,"statusText":"boom"})");
        QTest::newRow("HTTP 404") << 404 << QByteArray("not found");
    }

    void versionCheckFailure() {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        m_fixture.server().setJson(kVersionPath, body, httpStatus);
        LogCapture log;
        ToastRecorder toasts;
        m_state = std::make_unique<HomePageState>();
        m_state->checkVersion();
        // Retried until the error toast follows the loading toast.
        QTRY_COMPARE(toasts.shown(),
                     (QStringList{"loading:正在检查版本信息...", "error:检查版本失败！请联系管理员"}));
        QVERIFY(log.lines().contains(kFailureLine));
        QVERIFY(!AppServices::dialogs().isVisible());
    }
};

// Runs under a core application without a GUI, unlike the payment page test.
QTEST_GUILESS_MAIN(PageLifecycleTest)
#include "page_lifecycle_test.moc"
