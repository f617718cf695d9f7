/*
 * Drives each VpnService call against a ScriptedServer and records what reached the caller's
 * callback, as compact JSON, along with every toast shown. A table of rows fixes, per operation
 * and server answer, the request target, the toast sequence and the callback payload. The rows
 * cover status checks, error texts, time-outs, unusable bodies and how the line id is encoded into
 * the path. Further cases cover an expired login that sends the navigator to /login and clears the
 * token, a ".." line id that sends no request, a page destroyed before its answer, and a busy
 * indicator that belongs to another page. Cases wait on log lines from the shared HTTP manager
 * rather than on the callback, which some rows never run.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/vpn_service.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Upper bound for each wait in milliseconds. It is long enough for the 300 ms receive time-out of
// the hang row.
constexpr int kWaitMs = 20000;

// What reached the caller's callback, as compact JSON ("<none>" when it did not run), and whether
// the busy indicator was still on screen at that moment.
struct CallerView {
    bool called = false;
    QByteArray received = "<none>";
    bool busyShownAtCallback = false;
};

// Example: the string u becomes the wrapped array ["u"], and stripping the first and last byte
// leaves "u" with its quotes. null and 1 come out as null and 1.
QByteArray compact(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: wrapped, then unwrapped, to reuse Qt's JSON writer.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Starts one operation: "linkData", "v2rayInfo:<line id>", "rechargeTypeTwo:<card>:<method>",
// "getVpnLines", "dueDate".
void start(const QString& operation, QObject* context, CallerView& view) {
    // Captures view by reference, so the caller's view must outlive the operation; each test keeps
    // it on its stack until the answer is handled.
    auto record = [&view](const QJsonValue& value) {
        view.called = true;
        view.received = compact(value);
        // Read inside the callback to catch a busy toast still on screen when the caller runs.
        view.busyShownAtCallback = AppServices::toast().kind() == Toast::Kind::Loading;
    };
    // Missing parts come out of value() as empty strings. "v2rayInfo:" therefore passes an empty
    // line id, and a missing card number parses as 0.
    const QStringList parts = operation.split(QLatin1Char(':'));
    const QString name = parts.first();
    if (name == QLatin1String("linkData"))
        VpnService::linkData(context, record);
    else if (name == QLatin1String("v2rayInfo"))
        VpnService::v2rayInfo(parts.value(1), context,
                              [record](const QJsonObject& envelope) { record(envelope); });
    else if (name == QLatin1String("rechargeTypeTwo"))
        VpnService::rechargeTypeTwo(parts.value(1).toInt(), parts.value(2), context, record);
    else if (name == QLatin1String("getVpnLines"))
        VpnService::getVpnLines(context, record);
    else if (name == QLatin1String("dueDate"))
        VpnService::dueDate(context, record);
    else
        QFAIL(qPrintable("unknown operation " + operation));
}

} // namespace

class VpnServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;
    ScriptedServer m_server;

    // The shared manager has handled the answer (or the error): all callbacks of one answer run
    // within that one dispatch.
    static bool handled(const LogCapture& log) {
        // Either log line marks the answer or error as handled. All callbacks of that answer have
        // run by then, so the view can be checked right after.
        return log.contains("请求参数: ") || log.contains("method: GET");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        // Stored preferences go to a temporary folder for the whole run.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        QVERIFY(m_server.listen());
        // Every request of the shared instance goes to this address.
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        QCOMPARE(AppServices::http().baseUrl(), m_server.baseUrl() + "/ssr");
    }

    void init() {
        AppServices::resetUi();
        // A fresh in-memory secret store and the default receive time-out undo changes from a
        // previous row, such as the hang row's 300 ms time-out.
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        AppServices::http().setReceiveTimeoutMs(HttpManager::kReceiveTimeoutMs);
    }

    void operations_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("path");     // as the server saw it
        QTest::addColumn<QByteArray>("body");     // the answer; "hang" waits for the receive time-out
        QTest::addColumn<QStringList>("toasts");  // every toast shown, in order
        QTest::addColumn<QByteArray>("received"); // what the callback got, "<none>" if it did not run

        const QStringList none;
        // Expected toasts are written as kind, colon, text.
        const QString lines = "loading:正在查询线路信息中...";
        const QString info = "loading:线路信息查询中...";
        const QString order = "loading:创建订单中...";
        auto row = [](const char* name, const QString& operation, const QByteArray& path,
                      const QByteArray& body, const QStringList& toasts, const QByteArray& received) {
            QTest::newRow(name) << operation << path << body << toasts << received;
        };

        // linkData passes the data through.
        row("linkData passes data", "linkData", "/ssr/ssr-user/linkData",
            R"({"statusCode":200,"statusText":"ok","data":{"code":"1"}})", none, R"({"code":"1"})");
        row("linkData passes null data", "linkData", "/ssr/ssr-user/linkData",
            R"({"statusCode":200,"data":null})", none, "null");
        // linkData delivers data for status 403 as well, and only the 500 row leaves the callback
        // unrun.
        row("linkData without status test", "linkData", "/ssr/ssr-user/linkData",
            R"({"statusCode":403,"data":1})", none, "1");
        row("linkData failure is silent", "linkData", "/ssr/ssr-user/linkData",
            R"({"statusCode":500,"statusText":"boom"})", none, "<none>");

        // v2rayInfo hands over the whole envelope, compacted with its keys in sorted order.
        row("v2rayInfo passes the envelope", "v2rayInfo:17", "/ssr/ssr-line/v2rayWinInfo/17",
            R"({"statusCode":200,"statusText":"ok","data":{"userId":"u","data":"{}"}})", {info},
            R"({"data":{"data":"{}","userId":"u"},"statusCode":200,"statusText":"ok"})");
        row("v2rayInfo without status test", "v2rayInfo:17", "/ssr/ssr-line/v2rayWinInfo/17",
            R"({"statusCode":201,"statusText":"s"})", {info}, R"({"statusCode":201,"statusText":"s"})");
        row("v2rayInfo failure toast", "v2rayInfo:17", "/ssr/ssr-line/v2rayWinInfo/17",
            R"({"statusCode":500,"statusText":"线路维护中"})", {info, "error:线路维护中"}, "<none>");
        // An empty line id still sends a request, ending the path at the trailing slash.
        row("v2rayInfo empty line id", "v2rayInfo:", "/ssr/ssr-line/v2rayWinInfo/", R"({"statusCode":200})",
            {info}, R"({"statusCode":200})");
        // The line id is percent-encoded as one path segment, so its slashes, "?" and "#" cannot
        // change the target.
        row("v2rayInfo line id is one segment", "v2rayInfo:../../ssr-user/linkData?x=1#y",
            "/ssr/ssr-line/v2rayWinInfo/..%2F..%2Fssr-user%2FlinkData%3Fx%3D1%23y", R"({"statusCode":200})",
            {info}, R"({"statusCode":200})");
        // An id that is already percent-encoded is encoded again: "%" becomes %25 and the space
        // becomes %20.
        row("v2rayInfo line id with percent and space", "v2rayInfo:a%2F b",
            "/ssr/ssr-line/v2rayWinInfo/a%252F%20b", R"({"statusCode":200})", {info},
            R"({"statusCode":200})");

        row("rechargeTypeTwo year card by alipay", "rechargeTypeTwo:3:alipay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/3/alipay",
            "{\"statusCode\":200,\"data\":\"http://127.0.0.1/pay/1\"}", {order},
            "\"http://127.0.0.1/pay/1\"");
        row("rechargeTypeTwo quarter card by wxpay", "rechargeTypeTwo:2:wxpay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/2/wxpay", R"({"statusCode":200,"data":"u"})", {order},
            R"("u")");
        // rechargeTypeTwo and getVpnLines deliver only for statusCode equal to the number 200. A
        // 201 or the string "200" shows no error and runs no callback.
        row("rechargeTypeTwo 201 does nothing", "rechargeTypeTwo:1:qqpay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/1/qqpay", R"({"statusCode":201,"data":"u"})", {order},
            "<none>");
        row("rechargeTypeTwo text 200 does nothing", "rechargeTypeTwo:1:qqpay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/1/qqpay", R"({"statusCode":"200","data":"u"})", {order},
            "<none>");
        row("rechargeTypeTwo failure toast", "rechargeTypeTwo:1:alipay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay", R"({"statusCode":410,"statusText":"未登录"})",
            {order, "error:未登录"}, "<none>");

        row("getVpnLines passes the list", "getVpnLines", "/ssr/ssr-line/lines",
            R"({"statusCode":200,"data":[{"id":1},{"id":2}]})", {lines}, R"([{"id":1},{"id":2}])");
        row("getVpnLines 201 does nothing", "getVpnLines", "/ssr/ssr-line/lines",
            R"({"statusCode":201,"data":[]})", {lines}, "<none>");
        row("getVpnLines text 200 does nothing", "getVpnLines", "/ssr/ssr-line/lines",
            R"({"statusCode":"200","data":[]})", {lines}, "<none>");
        // Without statusText, a fixed fallback error text is shown.
        row("getVpnLines failure without statusText", "getVpnLines", "/ssr/ssr-line/lines",
            R"({"statusCode":500})", {lines, "error:请求失败，请稍后重试"}, "<none>");
        // A body of JSON null shows no error toast for getVpnLines; the dueDate row with null
        // shows none either.
        row("getVpnLines failure with nothing", "getVpnLines", "/ssr/ssr-line/lines", "null", {lines},
            "<none>");

        row("dueDate passes data", "dueDate", "/ssr/ssr-user/dueDate",
            R"({"statusCode":200,"data":"2030-01-01"})", none, R"("2030-01-01")");
        row("dueDate without status test", "dueDate", "/ssr/ssr-user/dueDate",
            R"({"statusCode":201,"data":"2030-01-01"})", none, R"("2030-01-01")");
        row("dueDate failure toast", "dueDate", "/ssr/ssr-user/dueDate",
            R"({"statusCode":500,"statusText":"x"})", {"error:x"}, "<none>");
        // The hang row lowers the receive time-out to 300 ms, and the time-out then shows two
        // error toasts in order.
        row("dueDate time-out shows both texts", "dueDate", "/ssr/ssr-user/dueDate", "hang",
            {"error:请求超时", "error:等待服务器响应超时"}, "<none>");
        row("dueDate failure with nothing", "dueDate", "/ssr/ssr-user/dueDate", "null", none, "<none>");
        // A captive portal's page, an empty body or a list: the busy state ends with an error.
        const QString unusable = "error:服务器返回的数据无法识别";
        row("getVpnLines answered with a page", "getVpnLines", "/ssr/ssr-line/lines",
            "<html><body>sign in to the hotel network</body></html>", {lines, unusable}, "<none>");
        row("v2rayInfo answered with nothing", "v2rayInfo:5", "/ssr/ssr-line/v2rayWinInfo/5", "",
            {info, unusable}, "<none>");
        row("rechargeTypeTwo answered with a list", "rechargeTypeTwo:1:alipay",
            "/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay", "[1,2]", {order, unusable}, "<none>");
        // HTTP 502 with a plain-text body. Only the prefix and length of the error toast are
        // checked, via the trailing "*".
        row("v2rayInfo HTTP 502", "v2rayInfo:5", "/ssr/ssr-line/v2rayWinInfo/5", "http502", {info, "error:*"},
            "<none>");
    }

    void operations() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, toasts);
        QFETCH(QByteArray, received);

        ScriptedServer::Reply reply;
        reply.body = body;
        // "hang" and "http502" are markers that select server behaviour; for every other row the
        // body is sent as it stands.
        if (body == "hang") {
            reply.hang = true;
            AppServices::http().setReceiveTimeoutMs(300);
        } else if (body == "http502") {
            reply.status = 502;
            reply.contentType = "text/plain";
        }
        m_server.setReply(path, reply);
        // Counted before the call, so exactly one new request can be asserted.
        const qsizetype requestsBefore = m_server.requests().size();
        ToastRecorder shown;
        LogCapture log;
        QObject page;
        CallerView view;

        start(operation, &page, view);
        // The callback must not run synchronously inside start.
        QCOMPARE(view.called, false);
        QVERIFY(QTest::qWaitFor([&] { return handled(log); }, kWaitMs));

        // Exactly one request, to the expected target, without a query string.
        QCOMPARE(m_server.requests().size(), requestsBefore + 1);
        QCOMPARE(m_server.requests().last().method, QByteArray("GET"));
        QCOMPARE(m_server.requests().last().target, path);
        QCOMPARE(view.received, received);
        QCOMPARE(shown.shown().size(), toasts.size());
        for (qsizetype i = 0; i < toasts.size(); ++i) {
            // A pattern ending in "*" matches by prefix and needs more than 7 characters, i.e. at
            // least two after the six-character "error:".
            if (toasts[i].endsWith('*'))
                QVERIFY(shown.shown()[i].startsWith(toasts[i].chopped(1)) && shown.shown()[i].size() > 7);
            else
                QCOMPARE(shown.shown()[i], toasts[i]);
        }
        // Only checked when the callback ran, since the flag is set nowhere else.
        if (view.called)
            QVERIFY2(!view.busyShownAtCallback, "the busy indicator is dismissed before the callback");
        // Only an error toast may stay; a busy indicator never does.
        QVERIFY(AppServices::toast().kind() != Toast::Kind::Loading);
        // The connection error log line must appear exactly for the linkData rows whose callback
        // did not run.
        QCOMPARE(log.contains("连接报错"), operation == "linkData" && received == "<none>");
    }

    void expiredLoginFromAService() {
        m_server.setJson("/ssr/ssr-line/lines", R"({"statusCode":440,"statusText":"登录已过期"})");
        // A stored token lets the test see that the expired answer removes it.
        PreferenceStore::write(preference_key::token, "t");
        ToastRecorder shown;
        QObject page;
        CallerView view;
        start("getVpnLines", &page, view);
        QVERIFY(
            QTest::qWaitFor([&] { return AppServices::navigator().currentRoute() == "/login"; }, kWaitMs));
        // Status 440 shows the busy text and the server's error text, clears the token and moves
        // to /login without running the callback.
        QCOMPARE(shown.shown(), (QStringList{"loading:正在查询线路信息中...", "error:登录已过期"}));
        QCOMPARE(PreferenceStore::read(preference_key::token), std::nullopt);
        QVERIFY(!view.called);
    }

    void dotLineIdCallsNoEndpoint() {
        const qsizetype requestsBefore = m_server.requests().size();
        ToastRecorder shown;
        QObject page;
        CallerView view;
        // A ".." id gives the busy toast and then an error toast, and the server's request count
        // stays unchanged.
        start("v2rayInfo:..", &page, view);
        QVERIFY(QTest::qWaitFor([&] { return shown.shown().size() == 2; }, kWaitMs));
        QVERIFY(shown.shown().last().startsWith("error:"));
        QCOMPARE(m_server.requests().size(), requestsBefore);
        QVERIFY(!view.called);
    }

    void pageClosedBeforeTheAnswer_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("getVpnLines") << "getVpnLines" << QByteArray("/ssr/ssr-line/lines");
        QTest::newRow("v2rayInfo") << "v2rayInfo:3" << QByteArray("/ssr/ssr-line/v2rayWinInfo/3");
        QTest::newRow("dueDate") << "dueDate" << QByteArray("/ssr/ssr-user/dueDate");
    }

    void pageClosedBeforeTheAnswer() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, path);
        ScriptedServer::Reply reply;
        reply.body = R"({"statusCode":500,"statusText":"late"})";
        reply.delayMs = 50;
        m_server.setReply(path, reply);
        ToastRecorder shown;
        LogCapture log;
        auto page = std::make_unique<QObject>();
        CallerView view;
        // The page is destroyed as soon as the server receives the request, before the 50 ms
        // delayed answer arrives.
        connect(&m_server, &ScriptedServer::requestReceived, page.get(), [&page] { page.reset(); });
        start(operation, page.get(), view);
        QVERIFY(QTest::qWaitFor([&] { return log.contains("请求所属页面已关闭，忽略响应"); }, kWaitMs));
        QVERIFY(!view.called);
        // No error toast for a page that is gone, and its busy indicator went with it.
        QVERIFY(!shown.shown().join('\n').contains("error:"));
        QVERIFY(!AppServices::toast().isVisible());
    }

    void busyIndicatorOfAnotherRequestStays() {
        ScriptedServer::Reply reply;
        reply.body = R"({"statusCode":200,"data":"x"})";
        reply.delayMs = 50;
        m_server.setReply("/ssr/ssr-line/lines", reply);
        m_server.setJson("/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay", R"({"statusCode":200,"data":"u"})");
        auto page = std::make_unique<QObject>();
        CallerView closedView;
        CallerView orderView;
        QObject paymentPage;
        // The lines request's page is destroyed after a second request's busy text has replaced
        // its own.
        start("getVpnLines", page.get(), closedView);
        // A later busy text replaces the first one on screen; closing the first page leaves it alone.
        start("rechargeTypeTwo:1:alipay", &paymentPage, orderView);
        page.reset();
        // The order's busy text is still on screen after the first page was destroyed.
        QCOMPARE(AppServices::toast().text(), QString("创建订单中..."));
        QVERIFY(QTest::qWaitFor([&] { return orderView.called; }, kWaitMs));
        // The destroyed page's callback never runs, even though its answer was a success.
        QVERIFY(!closedView.called);
    }
};

QTEST_GUILESS_MAIN(VpnServiceTest)
#include "vpn_service_test.moc"
