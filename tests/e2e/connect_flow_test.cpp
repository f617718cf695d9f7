// test-needs: port10809 session
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "connection/connection.h"
#include "home/home_page_state.h"
#include "line_user_id.h"
#include "platform/core_platform.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/dialog_kit.h"
#include "shell/window_control.h"
#include "support/desktop_probes.h"
#include "support/line_server.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"
#include "support/test_user_folders.h"
#include "support/toast_recorder.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
constexpr quint16 kCorePort = 10809;
const QString kUserId = QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962");
const QByteArray kInfoPath = "/ssr/ssr-line/v2rayWinInfo/7";
// What the user's core config must hold once the user id is gone, compared byte for byte.
const QByteArray kPlaceholder = R"({"ip":"127.0.0.1","port":"8080","type":"m2vq7zkp5=8xw1t"})";
const QByteArray kPage = "<html><body>reached through the line</body></html>";

// An unreadable file reads as empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ConnectFlowTest : public QObject {
    Q_OBJECT

private:
    // The port is fixed, so the lock must be held for the whole run; initTestCase checks it.
    Port10809Lock m_lock;
    QTemporaryDir m_base;
    TestUserFolders m_user;
    ScriptedServer m_account;
    ScriptedServer m_page;
    // The line server answers only clients presenting this user id.
    LineServer m_lineServer{kUserId};
    // A unique_ptr so init can replace the state and cleanupTestCase can end it before waiting for
    // the port.
    std::unique_ptr<HomePageState> m_state;

    // GET the loopback page through the core's HTTP proxy; the body, or nothing.
    std::optional<QByteArray> fetchThroughProxy() {
        QNetworkAccessManager manager;
        // Every request goes through the core's proxy port, so with no core the fetch fails.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", kCorePort));
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_page.baseUrl() + "/page")));
        // Twenty seconds without an end, or any network error, gives nullopt.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000))
            return std::nullopt;
        const QByteArray body = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok ? std::optional<QByteArray>(body) : std::nullopt;
    }

    // On counts only once the page says on, the port accepts and the log shows the core being
    // started.
    void connectAndWaitForTheCore(LogCapture& log) {
        m_state->pressPowerButton();
        QTRY_VERIFY_WITH_TIMEOUT(m_state->isOn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(kCorePort), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains("启动exe文件中===================================================="), 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_lock.isHeld());
        QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(),
                 "needs a private desktop session: run it through scripts/in-test-session");
        // A listener already on the port would make every port check below pass on its own.
        QVERIFY2(!portAccepts(kCorePort), "something else already listens on 127.0.0.1:10809");

        // The client's files in a base directory of its own: the real core and the link file; what
        // it writes in user folders of its own.
        QVERIFY(m_user.isValid());
        QVERIFY(QDir().mkpath(m_base.filePath("connect")));
        QVERIFY(QDir().mkpath(m_base.filePath("link")));
        const QString programDir = QCoreApplication::applicationDirPath();
        // The real core and the shipped link file are copied from beside the test program; the
        // client finds them through the base directory set next.
        QVERIFY(QFile::copy(programDir + "/connect/ray", m_base.filePath("connect/ray")));
        QVERIFY(QFile::copy(programDir + "/link/config.json", m_base.filePath("link/config.json")));
        AppPaths::setBaseDirectory(m_base.path());

        // The loopback page and the line server in front of it.
        QVERIFY(m_page.listen());
        ScriptedServer::Reply page;
        page.body = kPage;
        page.contentType = "text/html";
        m_page.setReply("/page", page);
        QVERIFY(m_lineServer.start());

        // The account server: a chosen line whose credentials carry the template.
        QVERIFY(m_account.listen());
        // The HTTP client is expected to use the same base URL, checked on the next line.
        AppServices::accountServer().baseUrl = m_account.baseUrl() + "/ssr";
        QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
        const QJsonObject data{
            {"ip", "127.0.0.1"},
            {"port", "1"},
            {"userId", QString::fromStdString(nimbrel::scrambleUserId(kUserId.toStdString()))},
            {"type", "vmess"},
            {"data", m_lineServer.clientTemplate()}};
        // Served at line id 7, the id stored as the selected line below.
        m_account.setJson(
            kInfoPath, QJsonDocument(QJsonObject{{"statusCode", 200}, {"statusText", "ok"}, {"data", data}})
                           .toJson(QJsonDocument::Compact));
        m_account.setJson("/ssr/windows/version", R"({"statusCode":200,"data":{"windowsVersion":"0.0.5"}})");
        m_account.setJson("/ssr/ssr-user/linkData", R"({"statusCode":200,"data":{"code":"0"}})");
        PreferenceStore::write(preference_key::selectedLineId, "7");
    }

    void cleanupTestCase() {
        m_state.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), 20000);
        AppPaths::setBaseDirectory(QString());
    }

    void init() {
        // Fresh UI services per case, so toasts, dialogs and window state of one case do not leak
        // into the next.
        AppServices::resetUi();
        m_state = std::make_unique<HomePageState>();
    }

    void connectsBrowsesAndDisconnects() {
        LogCapture log;
        std::optional<bool> connectionOnAtIsOn;
        // Records the connection's state at the moment the page reports a change, proving the page
        // turns on only after the connection and off only after it has stopped.
        connect(m_state.get(), &HomePageState::isOnChanged, this,
                [&] { connectionOnAtIsOn = AppServices::connection().isOn(); });

        connectAndWaitForTheCore(log);
        QCOMPARE(connectionOnAtIsOn, std::optional<bool>(true));
        QVERIFY(AppServices::connection().isOn());

        const auto body = fetchThroughProxy();
        QVERIFY(body);
        QCOMPARE(*body, kPage);
        // The desktop proxy is switched to manual, pointing HTTP and HTTPS at the core's port.
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'manual'"), 20000);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), QString("'127.0.0.1'"));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "port"), QString("10809"));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.https", "port"), QString("10809"));

        // 3 s after the start the user id has left the disk; the running core keeps working.
        QTRY_COMPARE_WITH_TIMEOUT(m_user.read("connect/config.json"), kPlaceholder, 20000);
        QCOMPARE(fetchThroughProxy(), std::optional<QByteArray>(kPage));
        // Only in the user's own folder, which nobody else may read.
        QCOMPARE(m_user.mode("connect/config.json"), 0600);
        QCOMPARE(m_user.mode("connect"), 0700);
        // Nothing is written beside the program.
        QVERIFY(!QFileInfo::exists(m_base.filePath("connect/config.json")));

        // Made only now, so the single recorded toast is the one from turning off.
        ToastRecorder toasts;
        connectionOnAtIsOn.reset();
        m_state->pressPowerButton();
        QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
        QVERIFY(!m_state->isOn());
        QCOMPARE(connectionOnAtIsOn, std::optional<bool>(false));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("Process terminated with result: 0"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("===============》》》Process exited with code "), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"), 20000);
        QCOMPARE(fetchThroughProxy(), std::nullopt);
        // The user id never reaches the log.
        QVERIFY(!log.contains(kUserId));
    }

    // A core killed behind the client's back: the page disconnects, tells the user and clears the
    // proxy, which would otherwise point at nothing.
    void aCoreKilledFromOutsideDisconnects() {
        LogCapture log;
        connectAndWaitForTheCore(log);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'manual'"), 20000);
        // The core's process is found as the single listener on its port.
        const std::vector<std::int64_t> listeners = core_platform::findListeners({}, kCorePort);
        QCOMPARE(listeners.size(), std::size_t(1));
        const std::optional<std::int64_t> core = listeners.front();
        // Made before the kill, so the recorded toast is the one coreLost shows.
        ToastRecorder toasts;
        // SIGKILL gives the core no chance to end its own way; the client must notice and clean up
        // alone.
        QCOMPARE(::kill(static_cast<pid_t>(*core), SIGKILL), 0);

        QTRY_VERIFY_WITH_TIMEOUT(!m_state->isOn(), 20000);
        QVERIFY(!AppServices::connection().isOn());
        QCOMPARE(toasts.shown(), QStringList{"error:加速服务已停止，连接已断开"});
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"), 20000);
        QVERIFY(!portAccepts(kCorePort));

        // The next press connects again.
        connectAndWaitForTheCore(log);
        QCOMPARE(fetchThroughProxy(), std::optional<QByteArray>(kPage));
        m_state->pressPowerButton();
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), 20000);
    }

    void confirmingTheCloseEndsEverything() {
        m_state->setCloseDelayMs(HomePageState::kCloseDelayMs);
        // Only this case calls initialize(), before the close is reported.
        m_state->initialize();
        LogCapture log;
        connectAndWaitForTheCore(log);

        // Reported straight to the listeners, as the event filter does for a prevented close.
        AppServices::window().notify("close");
        QCOMPARE(AppServices::dialogs().title(), QString("确定退出吗？"));
        AppServices::dialogs().pressOk();
        // Right after OK the window is still there; it goes only once the core and proxy are
        // stopped.
        QVERIFY(!AppServices::window().isDestroyed());
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(AppServices::window().isDestroyed(), 20000);
        QVERIFY(log.contains("JSON文件已成功修改。"));
        const QJsonObject server =
            QJsonDocument::fromJson(m_user.read("link/config.json"))["outbounds"][0]["settings"]["vnext"][0]
                .toObject();
        QCOMPARE(server["address"].toString(), QString("127.0.0.1"));
        QCOMPARE(server["port"].toInt(), 8080);
        QCOMPARE(m_user.mode("link/config.json"), 0600);
        QCOMPARE(m_user.mode("link"), 0700);
        // The shipped file beside the program stays as shipped.
        QCOMPARE(readFile(m_base.filePath("link/config.json")),
                 readFile(QCoreApplication::applicationDirPath() + "/link/config.json"));
    }
};

// Runs the cases under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(ConnectFlowTest)
#include "connect_flow_test.moc"
