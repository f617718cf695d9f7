/*
 * Drives HttpManager::get against local ScriptedServer instances and checks how each kind of
 * answer becomes success or failure callbacks and log lines. The answers covered are envelope
 * status codes, bodies that are no envelope, HTTP errors, redirects, refused or closed connections
 * and time-outs. A 440 envelope must also run the expiry steps: the stored token is removed,
 * prevent-close is lifted and the navigator is left with only "/login". Further cases cover the
 * request headers, query encoding, reading the base URL per request, waiting for the secret
 * store's token, dropping replies for closed pages and rejecting dot segments. Before each case,
 * init resets settings and UI and points the account server at m_server.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "build_settings.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/window_control.h"
#include "support/hanging_listener.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// This is only an upper bound: each qWaitFor returns as soon as its condition holds, so the value
// limits only how long a broken case can hang.
constexpr int kWaitMs = 20000;
// Written to the preference store before requests, so a case can tell whether the 440 steps
// removed it.
const QString kToken = QStringLiteral("tok-A");
// A JSON text whose content is the envelope.
const QByteArray kEnvelopeInText = "\"{\\\"statusCode\\\":410,\\\"statusText\\\":\\\"x\\\"}\"";

// One callback run: which one, and the map it was given (nullopt: "nothing").
struct Delivery {
    bool success = false;
    // For a success this is the envelope; for a failure it is the map passed, and nullopt when the
    // callback got none, as with a JSON null body.
    std::optional<QJsonObject> map;
};

// What the page saw inside onFailure, before the 440 steps could have run.
struct StateSeen {
    // These values are captured inside the failure callback, so dispatch can prove the callback
    // ran while the token, prevent-close and start route were still in place.
    bool tokenPresent = false;
    bool preventClose = false;
    QString route;
};

// The returned callbacks capture this, so the Recorder must stay alive until the manager has
// delivered.
class Recorder {
public:
    // A success adds no StateSeen entry, so seenOnFailure lines up only with failure deliveries.
    SuccessCallback success() {
        return [this](const QJsonObject& envelope) {
            m_deliveries.append({true, envelope});
        };
    }
    FailureCallback failure() {
        // Besides recording the map, the callback reads the stored token, the window's
        // prevent-close flag and the current route at that moment.
        return [this](const std::optional<QJsonObject>& map) {
            m_deliveries.append({false, map});
            m_seen.append({PreferenceStore::read(preference_key::token).has_value(),
                           AppServices::window().isPreventClose(), AppServices::navigator().currentRoute()});
        };
    }
    [[nodiscard]] const QList<Delivery>& deliveries() const { return m_deliveries; }
    [[nodiscard]] const QList<StateSeen>& seenOnFailure() const { return m_seen; }

private:
    QList<Delivery> m_deliveries;
    QList<StateSeen> m_seen;
};

// Rebuilds the expected envelope from the body the server sent. An object body is used as it
// stands. Otherwise the body is a JSON string literal: wrapping it in brackets makes an array
// whose first element is that string, and the string's content is parsed as the envelope. For
// kEnvelopeInText, the element is the text {"statusCode":410,"statusText":"x"}, which becomes an
// object with statusCode 410.
QJsonObject envelopeOf(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object();
    // A JSON text holding the envelope.
    const QJsonValue text = QJsonDocument::fromJson("[" + body + "]").array().first();
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

// expected: "success", "failure:envelope", "failure:null", "failure:timeout", "failure:transport"
// or "failure:transport:<exact error text>".
void checkDelivery(const Delivery& actual, const QString& expected, const QByteArray& body) {
    if (expected == QLatin1String("success")) {
        QVERIFY(actual.success);
        // On success, the map must equal the whole parsed envelope.
        QCOMPARE(actual.map, std::optional<QJsonObject>(envelopeOf(body)));
        return;
    }
    // qPrintable(expected) names the failed expectation in the test output.
    QVERIFY2(!actual.success, qPrintable(expected));
    if (expected == QLatin1String("failure:envelope")) {
        QCOMPARE(actual.map, std::optional<QJsonObject>(envelopeOf(body)));
    } else if (expected == QLatin1String("failure:null")) {
        QVERIFY(!actual.map.has_value());
    } else if (expected == QLatin1String("failure:timeout")) {
        // A time-out failure carries a map with only statusText, compared exactly.
        QCOMPARE(actual.map, std::optional<QJsonObject>(QJsonObject{{"statusText", "请求超时"}}));
    } else {
        // Every remaining kind is a transport failure, with an optional exact text after the
        // second colon.
        QVERIFY(expected.startsWith(QLatin1String("failure:transport")));
        QVERIFY(actual.map.has_value());
        // QJsonObject keys come back sorted, so this requires exactly these two keys and no
        // others.
        QCOMPARE(actual.map->keys(), QStringList({"statusCode", "statusText"}));
        // The text "500", not the number.
        QCOMPARE(actual.map->value("statusCode"), QJsonValue(QStringLiteral("500")));
        QVERIFY(actual.map->value("statusText").isString());
        QVERIFY(!actual.map->value("statusText").toString().isEmpty());
        // section(':', 2) keeps everything after the second colon: "failure:transport:X" gives
        // "X", and a plain "failure:transport" gives an empty string, which skips the text check.
        const QString text = expected.section(QLatin1Char(':'), 2);
        if (!text.isEmpty())
            QCOMPARE(actual.map->value("statusText").toString(), text);
    }
}

// Listens on port 0 to get a free port from the system and returns its number. The probe is
// destroyed on return, so nothing listens there afterwards, and connecting is refused unless
// another process takes the port in between. Returns 0 if listen fails.
quint16 closedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
} // namespace

class HttpManagerTest : public QObject {
    Q_OBJECT

private:
    // initTestCase points XDG_CONFIG_HOME here for the whole run, so configuration written under
    // that variable goes into a temporary directory.
    QTemporaryDir m_configHome;
    // Points at the store that AppServices owns after useFreshSecretStore, and is valid only until
    // the next replacement.
    MemorySecretStore* m_store = nullptr;
    // Shared by the cases that are not table-driven; it listens from initTestCase to the end of
    // the run.
    ScriptedServer m_server;

    // Passing loaded = false makes a store whose loading is still pending; the token-wait cases
    // finish it with finishLoading.
    void useFreshSecretStore(bool loaded = true) {
        auto store = std::make_unique<MemorySecretStore>(loaded);
        m_store = store.get();
        AppServices::setSecretStore(std::move(store));
    }

    // Returns the token header of the last request to path. The placeholders differ from an empty
    // value, so a missing request or missing header fails any comparison with QByteArray().
    static QByteArray tokenSent(const ScriptedServer& server, const QByteArray& path) {
        const auto requests = server.requestsTo(path);
        return requests.isEmpty() ? QByteArray("<no request>")
                                  : requests.last().headers.value("token", "<absent>");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        // The listen happens once; the cases that are not table-driven reuse this server and its
        // recorded requests.
        QVERIFY(m_server.listen());
    }

    void init() {
        AppServices::resetSettings();
        // Set after resetSettings, so every case starts at m_server's /ssr prefix until it changes
        // the URL itself.
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        AppServices::resetUi();
        useFreshSecretStore();
    }

    // Each row is one server behaviour. expected lists the callback deliveries in order, logLine
    // must appear in the captured log when it is not empty, and expires says whether the 440 steps
    // ran.
    void dispatch_data() {
        QTest::addColumn<QString>("behaviour"); // answer, refused, hang-connect, hang-receive, close
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("expires"); // the 440 steps ran

        const QByteArray json = "application/json; charset=utf-8";
        // A body that is no envelope (an empty one, a captive portal's page, a list) is a failure,
        // so whatever waits for the answer hears of it.
        const QString kUnusable = QStringLiteral("failure:transport:服务器返回的数据无法识别");
        // A shortcut for HTTP 200 application/json rows that, by default, check no log line and no
        // expiry.
        auto answer = [&](const char* name, const QByteArray& body, const QStringList& expected,
                          const QString& logLine = QString(), bool expires = false) {
            QTest::newRow(name) << "answer" << 200 << json << body << expected << logLine << expires;
        };
        // Envelopes with 200, 400, 403 and 201 all reach the success callback: only certain
        // numeric codes lead to failure.
        answer("200", R"({"statusCode":200,"statusText":"ok","data":{"lines":[1,2]}})", {"success"});
        answer("400", R"({"statusCode":400,"statusText":"bad","data":null})", {"success"});
        answer("403", R"({"statusCode":403,"statusText":"forbidden"})", {"success"});
        answer("201", R"({"statusCode":201,"statusText":"created"})", {"success"});
        // statusCode given as the string "410" is not matched, so the same code as text counts as
        // a success.
        answer("410 as text", R"({"statusCode":"410","statusText":"t"})", {"success"});
        // A numeric 410 fails with the envelope and logs its line, but leaves the token and route
        // untouched.
        answer("410", R"({"statusCode":410,"statusText":"鉴权失败"})", {"failure:envelope"},
               "410==>用户鉴权失败");
        // The only row with expires set: a numeric 440 fails with the envelope and runs the expiry
        // steps.
        answer("440", R"({"statusCode":440,"statusText":"请重新登录"})", {"failure:envelope"},
               "440==>用户登录信息已过期，请重新登录！", true);
        answer("440 as text", R"({"statusCode":"440","statusText":"t"})", {"success"});
        answer("500", R"({"statusCode":500,"statusText":"服务端异常"})", {"failure:envelope"},
               "500==>请求失败，服务端异常！");
        answer("500 as text", R"({"statusCode":"500","statusText":"t"})", {"success"});
        answer("no statusCode", R"({"statusText":"t","data":1})", {"success"});
        // A JSON null body fails with no map at all, unlike the unusable bodies below, which fail
        // with a transport map.
        answer("JSON null", "null", {"failure:null"});
        // An envelope sent as a JSON string is unwrapped and handled like the numeric 410 row.
        answer("envelope in a JSON text", kEnvelopeInText, {"failure:envelope"}, "410==>用户鉴权失败");
        // Arrays, numbers, empty bodies, malformed JSON and strings that are no envelope all give
        // the same transport failure and log line.
        answer("JSON array", "[1,2]", {kUnusable}, "返回数据无法识别");
        answer("JSON number", "42", {kUnusable}, "返回数据无法识别");
        answer("empty body", "", {kUnusable}, "返回数据无法识别");
        answer("malformed", R"({"statusCode":)", {kUnusable}, "返回数据无法识别");
        answer("JSON text that is no envelope", R"("hello")", {kUnusable}, "返回数据无法识别");

        // The content type is not checked: a text/plain body is still parsed as an envelope.
        QTest::newRow("envelope as text/plain")
            << "answer" << 200 << QByteArray("text/plain")
            << QByteArray(R"({"statusCode":500,"statusText":"x"})") << QStringList{"failure:envelope"}
            << QString("500==>请求失败，服务端异常！") << false;
        // An HTTP error status gives a transport failure whatever the body holds.
        QTest::newRow("HTTP 404") << "answer" << 404 << QByteArray("text/plain") << QByteArray("not found")
                                  << QStringList{"failure:transport"} << QString("请求异常: ") << false;
        QTest::newRow("HTTP 502") << "answer" << 502 << QByteArray("text/plain") << QByteArray("bad gateway")
                                  << QStringList{"failure:transport"} << QString("请求异常: ") << false;
        // Even a 440 envelope under HTTP 404 is not read, so no expiry runs; an empty logLine
        // leaves the log unchecked.
        QTest::newRow("HTTP 404 carrying a 440 envelope")
            << "answer" << 404 << json << QByteArray(R"({"statusCode":440,"statusText":"x"})")
            << QStringList{"failure:transport"} << QString() << false;
        // The server answers 302 with a Location of /ssr/elsewhere; the request check after
        // delivery proves the redirect was not followed.
        QTest::newRow("HTTP 302 is not followed") << "redirect" << 302 << json << QByteArray()
                                                  << QStringList{"failure:transport"} << QString() << false;
        // A 204 with no body counts as unusable, like an empty 200 body.
        QTest::newRow("HTTP 204") << "answer" << 204 << json << QByteArray() << QStringList{kUnusable}
                                  << QString("返回数据无法识别") << false;
        QTest::newRow("connection refused")
            << "refused" << 0 << json << QByteArray() << QStringList{"failure:transport"}
            << QString("请求异常: ") << false;
        QTest::newRow("closed without an answer")
            << "close" << 0 << json << QByteArray() << QStringList{"failure:transport"} << QString() << false;
        // A connect time-out calls the failure callback twice: first with the time-out map, then
        // with a transport map naming the connect time-out.
        QTest::newRow("connect time-out")
            << "hang-connect" << 0 << json << QByteArray()
            << QStringList{"failure:timeout", "failure:transport:连接服务器超时"}
            << QString("请求异常: 连接服务器超时") << false;
        // A receive time-out gives the same pair of failures, with the receive time-out's text.
        QTest::newRow("receive time-out")
            << "hang-receive" << 0 << json << QByteArray()
            << QStringList{"failure:timeout", "failure:transport:等待服务器响应超时"}
            << QString("请求异常: 等待服务器响应超时") << false;
    }

    void dispatch() {
        QFETCH(QString, behaviour);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QFETCH(QString, logLine);
        QFETCH(bool, expires);

        // Each row gets its own server, so replies set for one row cannot reach another.
        ScriptedServer server;
        QVERIFY(server.listen());
        std::unique_ptr<HangingListener> hanging;
        ScriptedServer::Reply reply;
        reply.status = httpStatus;
        reply.contentType = contentType;
        reply.body = body;
        // The server accepts the request but never answers, which produces the receive time-out;
        // hang-connect instead points the URL at a HangingListener.
        reply.hang = behaviour == "hang-receive";
        reply.closeWithoutReply = behaviour == "close";
        if (behaviour == "redirect")
            reply.headers = {{"Location", "/ssr/elsewhere"}};
        server.setReply("/ssr/probe", reply);
        // /ssr/elsewhere is given an answer, so a followed redirect would show up as a recorded
        // request there.
        server.setJson("/ssr/elsewhere", R"({"statusCode":200})");
        if (behaviour == "refused") {
            AppServices::accountServer().baseUrl =
                QStringLiteral("http://127.0.0.1:%1/ssr").arg(closedPort());
        } else if (behaviour == "hang-connect") {
            hanging = std::make_unique<HangingListener>();
            QVERIFY(hanging->isReady());
            AppServices::accountServer().baseUrl = hanging->baseUrl() + "/ssr";
        } else {
            AppServices::accountServer().baseUrl = server.baseUrl() + "/ssr";
        }
        HttpManager manager;
        // Only the time-out under test is short, so a busy machine cannot fire the other one.
        if (behaviour == "hang-connect")
            manager.setConnectTimeoutMs(500);
        if (behaviour == "hang-receive")
            manager.setReceiveTimeoutMs(500);
        // Token and prevent-close are set first, so the expiry row can show them cleared and every
        // other row can show them untouched.
        PreferenceStore::write(preference_key::token, kToken);
        AppServices::window().setPreventClose(true);
        LogCapture log;
        Recorder recorder;
        // The page owning the request stays alive for the whole case, so no reply is dropped for a
        // closed page.
        QObject page;

        manager.get(&page, "/probe", {}, recorder.success(), recorder.failure());

        // Every callback of one answer runs within one dispatch: the first one means all have run.
        if (expected.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return log.contains(logLine); }, kWaitMs));
        else
            QVERIFY(QTest::qWaitFor([&] { return !recorder.deliveries().isEmpty(); }, kWaitMs));
        // Waiting for the first delivery is enough, because the time-out rows deliver both of
        // their callbacks together.
        QCOMPARE(recorder.deliveries().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            checkDelivery(recorder.deliveries()[i], expected[i], body);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // No row, including the redirect, may ever reach /ssr/elsewhere.
        QVERIFY(server.requestsTo("/ssr/elsewhere").isEmpty());

        if (expires) {
            // onFailure ran first, with the token, prevent-close and the page still in place.
            const StateSeen seen = recorder.seenOnFailure().first();
            QVERIFY(seen.tokenPresent);
            QVERIFY(seen.preventClose);
            QCOMPARE(seen.route, Navigator::kStartRoute);
            QCOMPARE(PreferenceStore::read(preference_key::token), std::nullopt);
            QVERIFY(!AppServices::window().isPreventClose());
            // After expiry the stack holds only "/login", not the start route with the login page
            // on top.
            QCOMPARE(AppServices::navigator().stack(), QStringList{"/login"});
        } else {
            // Without expiry, the token, prevent-close and the single start route are as the case
            // set them.
            QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>(kToken));
            QVERIFY(AppServices::window().isPreventClose());
            QCOMPARE(AppServices::navigator().stack(), QStringList{Navigator::kStartRoute});
        }
    }

    void everyRequest440RunsTheSteps() {
        m_server.setJson("/ssr/a", R"({"statusCode":440,"statusText":"x"})");
        m_server.setJson("/ssr/b", R"({"statusCode":440,"statusText":"x"})");
        HttpManager manager;
        // "/home" is pushed first, so the check below proves the pages of the ended session are
        // removed.
        AppServices::navigator().push("/home");
        LogCapture log;
        Recorder recorder;
        QSignalSpy navigations(&AppServices::navigator(), &Navigator::navigationRequested);
        // A null owner is allowed, and such a request has no page whose closing could drop its
        // reply.
        manager.get(nullptr, "/a", {}, recorder.success(), recorder.failure());
        manager.get(nullptr, "/b", {}, recorder.success(), recorder.failure());
        QVERIFY(QTest::qWaitFor([&] { return recorder.deliveries().size() == 2; }, kWaitMs));
        // Each 440 answer logs the expiry line, so two requests give two lines.
        QCOMPARE(log.lines().count("440==>用户登录信息已过期，请重新登录！"), 2);
        // Only the login page is left: no page of the ended session stays under it.
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/login"});
        // One login page: the second expiry finds it already shown.
        QCOMPARE(navigations.count(), 1);
    }

    // Covers the fixed headers and the token header through a session: empty before log-in, the
    // stored value once written, empty after removal, and empty again after a 440 removes it.
    void headers() {
        m_server.setJson("/ssr/h", R"({"statusCode":200})");
        m_server.setJson("/ssr/expire", R"({"statusCode":440})");
        HttpManager manager;
        auto request = [&](const QString& path) {
            bool done = false;
            manager.get(
                nullptr, path, {}, [&](const QJsonObject&) { done = true; },
                [&](const std::optional<QJsonObject>&) { done = true; });
            // The helper waits for either callback, so it serves both the 200 and the 440 path.
            QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        };

        request("/h");
        const ScriptedServer::Request first = m_server.requestsTo("/ssr/h").last();
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.headers.value("version"), QByteArray("0.0.5"));
        QCOMPARE(first.headers.value("client"), QByteArray(build_settings::clientHeader));
        QCOMPARE(first.headers.value("os"), QByteArray("windows"));
        // Before any log-in: present and empty.
        QVERIFY(first.headers.contains("token"));
        QCOMPARE(tokenSent(m_server, "/ssr/h"), QByteArray());

        PreferenceStore::write(preference_key::token, "Abc.def-123");
        request("/h");
        QCOMPARE(tokenSent(m_server, "/ssr/h"), QByteArray("Abc.def-123"));

        PreferenceStore::remove(preference_key::token);
        request("/h");
        QCOMPARE(tokenSent(m_server, "/ssr/h"), QByteArray());

        PreferenceStore::write(preference_key::token, "second");
        request("/expire");
        // The 440 request still carries the token; only its answer removes the token, so the next
        // request sends an empty one.
        QCOMPARE(tokenSent(m_server, "/ssr/expire"), QByteArray("second"));
        request("/h");
        QCOMPARE(tokenSent(m_server, "/ssr/h"), QByteArray());
    }

    // With no parameters there is no "?" at all. Parameters come out in QVariantMap key order,
    // name before page, and values are percent-encoded: "a b&c=d" becomes a%20b%26c%3Dd.
    void queryString_data() {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("empty: no query at all") << QVariantMap() << QByteArray("/ssr/q");
        QTest::newRow("values encoded") << QVariantMap{{"page", 2}, {"name", "a b&c=d"}}
                                        << QByteArray("/ssr/q?name=a%20b%26c%3Dd&page=2");
    }

    void queryString() {
        QFETCH(QVariantMap, params);
        QFETCH(QByteArray, target);
        m_server.setJson("/ssr/q", R"({"statusCode":200})");
        HttpManager manager;
        bool done = false;
        // An empty failure callback is passed; with a 200 answer it is never needed.
        manager.get(nullptr, "/q", params, [&](const QJsonObject&) { done = true; }, {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QCOMPARE(m_server.requestsTo("/ssr/q").last().target, target);
    }

    void absentSuccessCallbackIsAllowed() {
        m_server.setJson("/ssr/s", R"({"statusCode":200})");
        HttpManager manager;
        LogCapture log;
        // The success callback is left empty; the answer must still be handled and logged, and the
        // failure callback must not run.
        manager.get(nullptr, "/s", {}, {}, [](const std::optional<QJsonObject>&) { QFAIL("not a failure"); });
        QVERIFY(QTest::qWaitFor([&] { return log.contains("响应状态: "); }, kWaitMs));
    }

    // Discovery may settle on a server after a manager was made: each request reads the address.
    void baseUrlIsReadPerRequest() {
        ScriptedServer other;
        QVERIFY(other.listen());
        other.setJson("/ssr/base", R"({"statusCode":200})");
        HttpManager manager;
        // At construction the manager reports m_server's address, but the request that follows
        // must go to the address set afterwards.
        QCOMPARE(manager.baseUrl(), m_server.baseUrl() + "/ssr");
        AppServices::accountServer().baseUrl = other.baseUrl() + "/ssr";
        bool done = false;
        manager.get(nullptr, "/base", {}, [&](const QJsonObject&) { done = true; }, {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QCOMPARE(other.requestsTo("/ssr/base").size(), 1);
        QVERIFY(m_server.requestsTo("/ssr/base").isEmpty());
        // These are the time-outs used when the setters are not called.
        QCOMPARE(manager.connectTimeoutMs(), 15000);
        QCOMPARE(manager.receiveTimeoutMs(), 13000);
    }

    void sharedInstance() {
        HttpManager& shared = AppServices::http();
        // Every call returns the same instance, while a manager built directly is a separate
        // object.
        QCOMPARE(&AppServices::http(), &shared);
        HttpManager fresh;
        QVERIFY(&fresh != &shared);
    }

    void getReturnsBeforeAnyCallback_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        // Each row must deliver only after get returns: a normal answer, a refused connection, and
        // a path with a dot segment that is rejected before any request is sent.
        QTest::newRow("answer") << "/r" << false;
        QTest::newRow("connection refused") << "/r" << true;
        QTest::newRow("path refused") << "/r/.." << false;
    }

    void getReturnsBeforeAnyCallback() {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        m_server.setJson("/ssr/r", R"({"statusCode":500})");
        if (refused)
            AppServices::accountServer().baseUrl =
                QStringLiteral("http://127.0.0.1:%1/ssr").arg(closedPort());
        HttpManager manager;
        Recorder recorder;
        manager.get(nullptr, path, {}, recorder.success(), recorder.failure());
        // Checked right after get without spinning the event loop, so no callback may run inside
        // get itself, not even for a refusal or a rejected path.
        QVERIFY(recorder.deliveries().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !recorder.deliveries().isEmpty(); }, kWaitMs));
    }

    void requestsWaitForTheStoredToken() {
        // The store has not finished loading, so the manager holds the request until the token can
        // be read.
        useFreshSecretStore(false);
        m_server.setJson("/ssr/w", R"({"statusCode":200})");
        HttpManager manager;
        bool done = false;
        manager.get(nullptr, "/w", {}, [&](const QJsonObject&) { done = true; }, {});
        QVERIFY(!done);
        // Completing the load releases the held request, which then carries the token that was
        // just loaded.
        m_store->finishLoading({{preference_key::token, "kept-from-last-run"}});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QCOMPARE(tokenSent(m_server, "/ssr/w"), QByteArray("kept-from-last-run"));
    }

    // The owning page is destroyed while its request is still held: that request must never be
    // sent, while the one with no owner goes out once loading ends.
    void pageClosedWhileWaitingForTheToken() {
        useFreshSecretStore(false);
        m_server.setJson("/ssr/closed", R"({"statusCode":200})");
        m_server.setJson("/ssr/open", R"({"statusCode":200})");
        HttpManager manager;
        bool done = false;
        auto page = std::make_unique<QObject>();
        manager.get(page.get(), "/closed", {}, [](const QJsonObject&) { QFAIL("the page is gone"); }, {});
        manager.get(nullptr, "/open", {}, [&](const QJsonObject&) { done = true; }, {});
        page.reset();
        m_store->finishLoading({});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QVERIFY(m_server.requestsTo("/ssr/closed").isEmpty());
    }

    void replyAfterThePageClosedIsDropped() {
        ScriptedServer::Reply reply;
        reply.body = R"({"statusCode":440,"statusText":"x"})";
        // The delay, together with destroying the page as soon as the server sees the request,
        // makes the 440 answer arrive after its page is gone.
        reply.delayMs = 50;
        m_server.setReply("/ssr/late", reply);
        PreferenceStore::write(preference_key::token, kToken);
        HttpManager manager;
        LogCapture log;
        auto page = std::make_unique<QObject>();
        Recorder recorder;
        // page.get() is the connection's context, so Qt removes the connection once the page is
        // destroyed.
        connect(&m_server, &ScriptedServer::requestReceived, page.get(), [&page] { page.reset(); });
        manager.get(page.get(), "/late", {}, recorder.success(), recorder.failure());
        QVERIFY(QTest::qWaitFor([&] { return log.contains("请求所属页面已关闭，忽略响应: /ssr/late"); },
                                kWaitMs));
        QVERIFY(!page);
        QVERIFY(recorder.deliveries().isEmpty());
        // The dropped 440 runs no expiry steps: the token and the start route stay as they were.
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>(kToken));
        QCOMPARE(AppServices::navigator().currentRoute(), Navigator::kStartRoute);
    }

    // A literal "..", a percent-encoded "..", and "." are each rejected before any request is
    // sent.
    void dotSegmentsNeverReachTheServer_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("..") << "/ssr-line/v2rayWinInfo/..";
        QTest::newRow("encoded ..") << "/ssr-line/v2rayWinInfo/%2E%2E";
        QTest::newRow(".") << "/ssr-line/./lines";
    }

    void dotSegmentsNeverReachTheServer() {
        QFETCH(QString, path);
        HttpManager manager;
        Recorder recorder;
        // m_server is shared, so the case compares request counts before and after instead of
        // expecting an empty list.
        const qsizetype requestsBefore = m_server.requests().size();
        manager.get(nullptr, path, {}, recorder.success(), recorder.failure());
        QVERIFY(QTest::qWaitFor([&] { return !recorder.deliveries().isEmpty(); }, kWaitMs));
        QCOMPARE(recorder.deliveries().size(), 1);
        checkDelivery(recorder.deliveries().first(), "failure:transport", {});
        QCOMPARE(m_server.requests().size(), requestsBefore);
    }

    void logLines_data() {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug") << true;
        QTest::newRow("quiet") << false;
    }

    void logLines() {
        QFETCH(bool, debug);
        // logRequestDetails switches on the detailed request and response lines; the token line
        // and the status line appear in both modes.
        AppServices::accountServer().logRequestDetails = debug;
        // The data field is missing from every expected line: the returned-parameter and status
        // lines show only statusCode and statusText.
        m_server.setJson("/ssr/log", R"({"statusCode":200,"statusText":"ok","data":"payload-not-logged"})");
        HttpManager manager;
        LogCapture log;
        bool done = false;
        manager.get(nullptr, "/log", {{"page", 1}}, [&](const QJsonObject&) { done = true; }, {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        QStringList expected{"设置请求头携带token："};
        if (debug) {
            expected << "请求url: /log"
                     << "请求头: {version: 0.0.5, client: " + QString(build_settings::clientHeader) +
                            ", os: windows}"
                     << "请求参数: {page: 1}"
                     << "返回参数: {statusCode: 200, statusText: ok}";
        }
        expected << "响应状态: {statusCode: 200, statusText: ok}";
        // The exact comparison also proves that no line beyond these is logged.
        QCOMPARE(log.lines(), expected);

        log.clear();
        done = false;
        // A separate manager sends to a refused port, to capture the log lines of a transport
        // error.
        AppServices::accountServer().baseUrl = QStringLiteral("http://127.0.0.1:%1/ssr").arg(closedPort());
        HttpManager unreachable;
        unreachable.get(nullptr, "/log", {}, {}, [&](const std::optional<QJsonObject>&) { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        if (debug) {
            // In debug mode, the token line comes first, then the error line, whose text varies so
            // only its prefix is checked, then the URL, header and method lines.
            QCOMPARE(log.lines().size(), 5);
            QVERIFY(log.lines()[1].startsWith("请求异常: "));
            QCOMPARE(log.lines().mid(2),
                     (QStringList{"请求异常url: /log",
                                  "请求头: {version: 0.0.5, client: " +
                                      QString(build_settings::clientHeader) + ", os: windows}",
                                  "method: GET"}));
        } else {
            // In quiet mode, a transport error adds nothing beyond the token line.
            QCOMPARE(log.lines(), QStringList{"设置请求头携带token："});
        }
    }
};

// QTEST_GUILESS_MAIN provides the QCoreApplication event loop that the network replies and the
// qWaitFor calls rely on.
QTEST_GUILESS_MAIN(HttpManagerTest)
#include "http_manager_test.moc"
