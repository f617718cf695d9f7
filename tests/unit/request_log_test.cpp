/*
 * Checks that, with logRequestDetails on, request logging never writes any of the password, token,
 * mail code, user id, line config or server address that pass through the account and line
 * requests. A scripted loopback server under the /ssr prefix answers each endpoint the test calls,
 * with successes, a server error and a login-expired reply. LogCapture collects every line while
 * the requests run. The test waits until the five counted callbacks and the expired reply are
 * handled, then scans each line for each secret.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/vpn_service.h"
#include "shell/app_services.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/scripted_server.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Line-info reply whose inner data is a JSON config held as a string inside the JSON, so a secret
// sits one escape level deep.
const QByteArray kLineAnswer = "{\"statusCode\":200,\"statusText\":\"ok\",\"data\":{\"ip\":\"203.0.113.77\","
                               "\"port\":\"443\",\"userId\":\"uid-8c2f-44aa\",\"type\":\"vmess\","
                               "\"data\":\"{\\\"id\\\":\\\"config-secret-b3f0\\\"}\"}}";
} // namespace

// Everything the requests write to the log, with the most talkative setting, holds none of the
// secrets that pass through them.
class RequestLogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;
    ScriptedServer m_server;

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        QVERIFY(m_server.listen());
        // The /ssr prefix is part of the base URL, so every scripted path below starts with it.
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
    }

    void noSecretInTheLog() {
        AppServices::accountServer().logRequestDetails = true;
        const QStringList secrets{"Pass-Word-7731",     "tok-5d1e9a",     "uid-8c2f-44aa",
                                  "config-secret-b3f0", "mail-code-9912", "203.0.113.77"};
        m_server.setJson("/ssr/ssr-user/login",
                         R"({"statusCode":200,"statusText":"ok","data":"tok-5d1e9a"})");
        m_server.setJson("/ssr/ssr-user/register", R"({"statusCode":500,"statusText":"验证码错误"})");
        m_server.setJson("/ssr/ssr-user/sentMail",
                         R"({"statusCode":200,"statusText":"ok","data":"mail-code-9912"})");
        m_server.setJson("/ssr/ssr-user/recoverPassword", R"({"statusCode":200,"statusText":"ok"})");
        m_server.setJson("/ssr/ssr-line/v2rayWinInfo/9", kLineAnswer);
        // linkData answers 440 with the token as its data, so the log line written for an expired
        // login is scanned too.
        m_server.setJson("/ssr/ssr-user/linkData",
                         R"({"statusCode":440,"statusText":"x","data":"tok-5d1e9a"})");

        LogCapture log;
        HttpManager& manager = AppServices::http();
        int finished = 0;
        // One counter shared by the four account calls and the line-info call; a total of five
        // ends the wait.
        auto count = [&finished](const AccountResult&) {
            ++finished;
        };
        manager.login(nullptr, "someone@qq.com", "Pass-Word-7731", count);
        // Login is awaited before the rest, so its stored token can be checked and is in place for
        // the later requests.
        QVERIFY(QTest::qWaitFor([&] { return finished == 1; }, 20000));
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("tok-5d1e9a"));
        manager.registerUser(nullptr, "someone@qq.com", "Pass-Word-7731", "dev", "mail-code-9912", count);
        manager.sentMail(nullptr, "someone@qq.com", count);
        manager.recoverPassword(nullptr, "someone@qq.com", "dev", count);
        QObject page;
        VpnService::v2rayInfo("9", &page, [&finished](const QJsonObject&) { ++finished; });
        VpnService::linkData(&page, [](const QJsonValue&) {});
        // linkData's callback does not count, so the wait also watches the log for its 440 marker.
        QVERIFY(QTest::qWaitFor([&] { return finished == 5 && log.contains("440==>"); }, 20000));

        // Proves the token header step was logged, so the token check below covers a line that was
        // actually written.
        QVERIFY(log.contains("设置请求头携带token："));
        for (const QString& line : log.lines()) {
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(RequestLogTest)
#include "request_log_test.moc"
