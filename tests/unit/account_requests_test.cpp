/*
 * Drives HttpManager's four account requests (login, register, sentMail, recoverPassword) against
 * a ScriptedServer. It checks the exact bodies and headers sent, how each answer maps to an
 * AccountResult and to the stored token, transport failures, how a new token reaches the next
 * request, the log lines written, and that a result is dropped when its context object is gone.
 * initTestCase points XDG_CONFIG_HOME at a temporary directory and starts the server. init then
 * resets settings and UI, aims the account base URL at the server, installs an in-memory secret
 * store and stores an earlier token. run() turns each callback into a synchronous result.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "build_settings.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/window_control.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/scripted_server.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Upper bound for any wait on a completion; a request that never completes fails after 20 seconds
// rather than hanging the run.
constexpr int kWaitMs = 20000;
// The token present before every test; tests compare the stored token after a request with this to
// see whether it was replaced.
const QString kEarlierToken = QStringLiteral("earlier-token");
// A password with quotes and non-ASCII text, and the body it must give.
const QString kPassword = QStringLiteral("pass \"word\" 密码");
// In JSON the quotes in the password are escaped as \" while the Chinese text stays as raw UTF-8
// bytes, so this body checks both encodings at once.
const QByteArray kLoginBody = "{\"email\":\"user@qq.com\",\"passWord\":\"pass \\\"word\\\" 密码\"}";

// Starts one account request: "login", "register", "sentMail" or "recoverPassword".
void startAccount(HttpManager& manager, const QString& operation, QObject* context, AccountCallback done) {
    // Any operation name other than the first three starts recoverPassword.
    if (operation == QLatin1String("login"))
        manager.login(context, "user@qq.com", kPassword, std::move(done));
    else if (operation == QLatin1String("register"))
        manager.registerUser(context, "user@qq.com", "pw-1", "device-9", "483920", std::move(done));
    else if (operation == QLatin1String("sentMail"))
        manager.sentMail(context, "user@qq.com", std::move(done));
    else
        manager.recoverPassword(context, "user@qq.com", "device-9", std::move(done));
}

// For example "sentMail" gives "/ssr/ssr-user/sentMail", matching the base URL set in init, which
// ends in "/ssr".
QByteArray pathOf(const QString& operation) {
    return "/ssr/ssr-user/" + operation.toUtf8();
}

// "ok", "message:<text>" or "error" (any transport or data error).
QString describe(const AccountResult& result) {
    if (result.error)
        return result.message ? QStringLiteral("both?") : QStringLiteral("error");
    if (result.message)
        return QStringLiteral("message:") + *result.message;
    return QStringLiteral("ok");
}
} // namespace

// Test functions run in order with init before each; they share the temporary config directory and
// one server whose scripted replies are set per test.
class AccountRequestsTest : public QObject {
    Q_OBJECT

private:
    // Used as XDG_CONFIG_HOME, so settings written during the tests land in a throwaway directory.
    QTemporaryDir m_configHome;
    ScriptedServer m_server;

    // The result, or nothing when the operation never completed.
    static std::optional<AccountResult> run(HttpManager& manager, const QString& operation) {
        // The callback writes into this local through a reference. run waits for it inside this
        // frame, so the reference outlives every call that can happen before run returns.
        std::optional<AccountResult> result;
        // A null context ties the callback to no object, so nothing can cancel it here.
        startAccount(manager, operation, nullptr, [&result](const AccountResult& r) { result = r; });
        // qWaitFor spins the event loop, which lets the network reply arrive and the callback
        // fire.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kWaitMs))
            return std::nullopt;
        return result;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        // Set before the server starts and before any test reads settings, so every settings file
        // goes under the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        QVERIFY(m_server.listen());
    }

    void init() {
        AppServices::resetSettings();
        // The account base URL includes the "/ssr" prefix, so request paths become
        // "/ssr/ssr-user/<operation>" on the scripted server.
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        AppServices::resetUi();
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        // Stores kEarlierToken before each test so that both the token header and the
        // token-replacement checks have a known starting value.
        PreferenceStore::write(preference_key::token, kEarlierToken);
        // Prevent-close is set here so results can assert it is still set; it would change if a
        // request ran the expired-login steps.
        AppServices::window().setPreventClose(true);
    }

    // Bodies are compared byte for byte, so key order, escaping and the absence of spaces all
    // matter.
    void bodies_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("login") << "login" << kLoginBody;
        QTest::newRow("register") << "register"
                                  << QByteArray(
                                         R"({"email":"user@qq.com","passWord":"pw-1","deviceId":"device-9",)"
                                         R"("randomCode":"483920"})");
        QTest::newRow("sentMail") << "sentMail" << QByteArray(R"({"email":"user@qq.com"})");
        QTest::newRow("recoverPassword")
            << "recoverPassword" << QByteArray(R"({"email":"user@qq.com","deviceId":"device-9"})");
    }

    void bodies() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, body);
        // The answer's statusCode is 201, and the bodies test still expects the result to describe
        // as "ok".
        m_server.setJson(pathOf(operation), R"({"statusCode":201})");
        HttpManager manager;
        const std::optional<AccountResult> result = run(manager, operation);
        QVERIFY(result);
        QCOMPARE(describe(*result), QString("ok"));
        const ScriptedServer::Request request = m_server.requestsTo(pathOf(operation)).last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, pathOf(operation));
        // Exactly these keys, in this order.
        QCOMPARE(request.body, body);
        // Every account request carries the same fixed headers, including the token stored before
        // the test.
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.headers.value("version"), QByteArray("0.0.5"));
        QCOMPARE(request.headers.value("client"), QByteArray(build_settings::clientHeader));
        QCOMPARE(request.headers.value("os"), QByteArray("windows"));
        QCOMPARE(request.headers.value("token"), kEarlierToken.toUtf8());
    }

    void results_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("tokenAfter");

        // Rows leave tokenAfter at the earlier token and the HTTP status at 200 unless a case
        // needs otherwise.
        auto row = [](const char* name, const QString& operation, const QByteArray& answer,
                      const QString& result, const QString& tokenAfter = kEarlierToken,
                      int httpStatus = 200) {
            QTest::newRow(name) << operation << httpStatus << answer << result << tokenAfter;
        };
        row("login 200 stores the token", "login",
            R"({"statusCode":200,"statusText":"ok","data":"new-token"})", "ok", "new-token");
        row("register 200 stores the token", "register", R"({"statusCode":200,"data":"reg-token"})", "ok",
            "reg-token");
        row("login 500 gives the message", "login", R"({"statusCode":500,"statusText":"密码错误"})",
            "message:密码错误");
        row("login 500 without a text", "login", R"({"statusCode":500})", "message:请求失败，请稍后重试");
        // The 410 and 440 rows describe as "ok" yet keep the earlier token, even though the 410
        // answer carries data "t".
        row("login 410 counts as done", "login", R"({"statusCode":410,"statusText":"x","data":"t"})", "ok");
        row("login 440 counts as done", "login", R"({"statusCode":440,"statusText":"x"})", "ok");
        // statusCode as the string "200" still describes as "ok" but stores nothing.
        row("login text 200 stores nothing", "login", R"({"statusCode":"200","data":"t"})", "ok");
        // At status 200, data that is an object, null or missing gives an error rather than "ok".
        row("login 200 with object data", "login", R"({"statusCode":200,"data":{"token":"t"}})", "error");
        row("login 200 with null data", "login", R"({"statusCode":200,"data":null})", "error");
        row("register 200 without data", "register", R"({"statusCode":200})", "error");
        // An answer body that is null, an array or empty gives an error.
        row("login answered with null", "login", "null", "error");
        row("login answered with an array", "login", "[]", "error");
        row("login answered with nothing", "login", "", "error");
        // HTTP 404 gives an error even though the body would otherwise be a success.
        row("login HTTP 404", "login", R"({"statusCode":200,"data":"t"})", "error", kEarlierToken, 404);
        // sentMail succeeds without replacing the token, even when data holds a string.
        row("sentMail 200", "sentMail", R"({"statusCode":200,"data":"not-a-token"})", "ok");
        row("sentMail 500", "sentMail", R"({"statusCode":500,"statusText":"邮件发送失败"})",
            "message:邮件发送失败");
        row("recoverPassword 200", "recoverPassword", R"({"statusCode":200,"data":"t"})", "ok");
        row("recoverPassword 500", "recoverPassword", R"({"statusCode":500,"statusText":"账号不存在"})",
            "message:账号不存在");
        row("recoverPassword 502", "recoverPassword", "bad gateway", "error", kEarlierToken, 502);
    }

    void results() {
        QFETCH(QString, operation);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QFETCH(QString, tokenAfter);
        m_server.setJson(pathOf(operation), answer, httpStatus);
        HttpManager manager;
        const std::optional<AccountResult> outcome = run(manager, operation);
        QVERIFY(outcome);
        QCOMPARE(describe(*outcome), result);
        // The stored token must equal tokenAfter: either the answer's data string or the earlier
        // token, unchanged.
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>(tokenAfter));
        // Account requests never run the expired-login steps.
        QVERIFY(AppServices::window().isPreventClose());
        QCOMPARE(AppServices::navigator().currentRoute(), Navigator::kStartRoute);
    }

    void transportErrors_data() {
        QTest::addColumn<QString>("kind");
        // When errorText is empty, only the presence of an error is checked, not its wording.
        QTest::addColumn<QString>("errorText"); // empty: the HTTP client's own text
        QTest::newRow("refused") << "refused" << QString();
        QTest::newRow("receive time-out") << "hang" << QString("等待服务器响应超时");
    }

    void transportErrors() {
        QFETCH(QString, kind);
        QFETCH(QString, errorText);
        // The probe listens on a free port and is destroyed when this block ends, so the URL
        // points at a port with nothing listening and the connection is refused.
        if (kind == "refused") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            AppServices::accountServer().baseUrl =
                QStringLiteral("http://127.0.0.1:%1/ssr").arg(probe.serverPort());
        } else {
            ScriptedServer::Reply reply;
            // A hanging reply never answers; with the 300 ms receive timeout set below, this
            // produces the time-out error text.
            reply.hang = true;
            m_server.setReply("/ssr/ssr-user/login", reply);
        }
        HttpManager manager;
        manager.setReceiveTimeoutMs(300);
        const std::optional<AccountResult> result = run(manager, "login");
        QVERIFY(result);
        // A transport failure yields an error and no message, and succeeded() is false.
        QVERIFY(result->error.has_value());
        QVERIFY(!result->message.has_value());
        QVERIFY(!result->succeeded());
        if (!errorText.isEmpty())
            QCOMPARE(*result->error, errorText);
        // A failed request leaves the earlier token in place.
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>(kEarlierToken));
    }

    // The dueDate request is sent from inside login's completion and must already carry
    // "fresh-token". So the token has to be stored, and readable by the shared client, before that
    // callback runs.
    void nextRequestCarriesTheNewToken() {
        m_server.setJson("/ssr/ssr-user/login", R"({"statusCode":200,"data":"fresh-token"})");
        m_server.setJson("/ssr/ssr-user/dueDate", R"({"statusCode":200})");
        HttpManager manager;
        bool done = false;
        // The next request starts inside the login's completion, without waiting for any write.
        manager.login(nullptr, "user@qq.com", "pw", [&](const AccountResult&) {
            // The path omits "/ssr" because the shared client prefixes the base URL, so the server
            // sees "/ssr/ssr-user/dueDate".
            AppServices::http().get(nullptr, "/ssr-user/dueDate", {},
                                    [&](const QJsonObject&) { done = true; }, {});
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QCOMPARE(m_server.requestsTo("/ssr/ssr-user/dueDate").last().headers.value("token"),
                 QByteArray("fresh-token"));
    }

    void logLines_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("lines");
        // Login logs only the token-header line. sentMail and recoverPassword also log a leading
        // line and the answer's statusCode and statusText.
        QTest::newRow("login") << "login" << QStringList{"设置请求头携带token："};
        QTest::newRow("sentMail") << "sentMail"
                                  << QStringList{"发送邮件...", "设置请求头携带token：",
                                                 "返回参数: {statusCode: 200, statusText: ok}"};
        QTest::newRow("recoverPassword") << "recoverPassword"
                                         << QStringList{"重置密码...", "设置请求头携带token：",
                                                        "返回参数: {statusCode: 200, statusText: ok}"};
    }

    void logLines() {
        QFETCH(QString, operation);
        QFETCH(QStringList, lines);
        m_server.setJson(pathOf(operation),
                         R"({"statusCode":200,"statusText":"ok","data":"data-not-logged"})");
        HttpManager manager;
        LogCapture log;
        const std::optional<AccountResult> result = run(manager, operation);
        QVERIFY(result);
        QCOMPARE(describe(*result), QString("ok"));
        // The exact list shows that the answer's data string never appears in the log.
        QCOMPARE(log.lines(), lines);
    }

    void closedPageGetsNoResult() {
        ScriptedServer::Reply reply;
        reply.body = R"({"statusCode":200,"data":"late-token"})";
        // The 50 ms delay lets the page be destroyed, the moment the server sees the request,
        // before the answer comes back.
        reply.delayMs = 50;
        m_server.setReply("/ssr/ssr-user/login", reply);
        HttpManager manager;
        LogCapture log;
        auto page = std::make_unique<QObject>();
        bool called = false;
        // Destroying the page on requestReceived makes the context object vanish while the request
        // is still in flight.
        connect(&m_server, &ScriptedServer::requestReceived, page.get(), [&page] { page.reset(); });
        manager.login(page.get(), "user@qq.com", "pw", [&](const AccountResult&) { called = true; });
        // Once the log reports that the owning page was closed, the callback must not have run.
        QVERIFY(QTest::qWaitFor([&] { return log.contains("请求所属页面已关闭，忽略响应"); }, kWaitMs));
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(AccountRequestsTest)
#include "account_requests_test.moc"
