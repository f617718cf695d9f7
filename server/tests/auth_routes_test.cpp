/*
 * Tests how routes that need a login treat the token they get: which tokens get the 440 expiry
 * envelope, how long a token lives, and that each login gets its own token. It also checks that
 * routes without login ignore tokens and that the data file keeps no token, password or mail code
 * in clear. One helper checks every protected route against a table of paths and the JSON type of
 * the data a live token gets.
 */
#include "test_server.h"

#include <fstream>
#include <sstream>

namespace nimbrel::server::testing {
namespace {

// Every request that needs a login, with a shape of the data a live token gets.
struct ProtectedRequest {
    const char* path;
    // The JSON type the data field takes when the token is live.
    nlohmann::json::value_t dataType;
};

const ProtectedRequest kProtectedRequests[] = {
    {"/ssr/ssr-user/linkData", nlohmann::json::value_t::object},
    {"/ssr/ssr-user/dueDate", nlohmann::json::value_t::string},
    {"/ssr/ssr-line/lines", nlohmann::json::value_t::array},
    {"/ssr/ssr-line/v2rayWinInfo/1", nlohmann::json::value_t::object},
    {"/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay", nlohmann::json::value_t::string},
    {"/ssr/app/payMoneyDetail", nlohmann::json::value_t::object},
    {"/ssr/website/webList", nlohmann::json::value_t::array},
};

class TokenTest : public ServerTest {
protected:
    // Even a rejected token keeps HTTP 200; only the envelope code and text change.
    void expectEveryProtectedRequest(const std::string& token, int statusCode) {
        for (const ProtectedRequest& request : kProtectedRequests) {
            const Reply reply = get(request.path, token);
            EXPECT_EQ(reply.httpStatus, 200) << request.path;
            EXPECT_EQ(reply.statusCode(), statusCode) << request.path << " " << reply.body;
            if (statusCode == 200) {
                EXPECT_EQ(reply.data().type(), request.dataType) << request.path;
            } else {
                EXPECT_EQ(reply.statusText(), "用户登录信息已过期，请重新登录！");
            }
        }
    }
};

TEST_F(TokenTest, MissingUnknownOrMalformedTokenGets440Everywhere) {
    const std::string token = signUp("user@gmail.com");
    // Empty, unknown, a plain word, one character short, one too long, 64 characters outside hex,
    // and a very long value.
    const std::string badTokens[] = {
        "",          kUnknownToken,        "not-a-token",         token.substr(1),
        token + "0", std::string(64, 'G'), std::string(4096, 'a')};
    for (const std::string& bad : badTokens) {
        SCOPED_TRACE(bad.substr(0, 70));
        expectEveryProtectedRequest(bad, 440);
    }
    // The rejected tokens leave the real one working.
    expectEveryProtectedRequest(token, 200);
}

TEST_F(TokenTest, TokenLivesThirtyDays) {
    const std::string token = signUp("user@gmail.com");
    // Keep the subscription running so only the token ages.
    const std::int64_t accountId = account("user@gmail.com").id;
    {
        // Holds the storage lock while writing directly, as request handlers do for their steps.
        const auto lock = server().storage().lock();
        server().storage().accounts().setDueAt(accountId, m_clock.now() + std::chrono::days{365});
    }
    // One second short of 30 days the token is live, and at exactly 30 days it is not, since a
    // token stays live only while its expiry is strictly later than now.
    m_clock.advance(std::chrono::days{30} - std::chrono::seconds{1});
    expectEveryProtectedRequest(token, 200);
    m_clock.advance(std::chrono::seconds{1});
    expectEveryProtectedRequest(token, 440);

    // A new login gives a new token that works again.
    expectEveryProtectedRequest(logIn("user@gmail.com", "secret-1"), 200);
}

class ShortTokenLifetimeTest : public TokenTest {
protected:
    void adjustSettings(ServerSettings& settings) override { settings.tokenLifetime = std::chrono::hours{1}; }
};

TEST_F(ShortTokenLifetimeTest, LifetimeIsASetting) {
    const std::string token = signUp("user@gmail.com");
    // At 59 minutes the token still works; at 60 minutes it has expired.
    m_clock.advance(std::chrono::minutes{59});
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).statusCode(), 200);
    m_clock.advance(std::chrono::minutes{1});
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).statusCode(), 440);
}

TEST_F(TokenTest, EveryLoginHasItsOwnToken) {
    const std::string first = signUp("user@gmail.com");
    const std::string second = logIn("user@gmail.com", "secret-1");
    EXPECT_NE(first, second);
    EXPECT_EQ(second.size(), 64u) << "256 random bits as hex";
    // An earlier token stays live after a later login.
    expectEveryProtectedRequest(first, 200);
    expectEveryProtectedRequest(second, 200);
}

TEST_F(TokenTest, RequestsWithoutLoginNeverAnswer440) {
    const std::pair<const char*, nlohmann::json> posts[] = {
        {"/ssr/ssr-user/login", {{"email", "nobody@gmail.com"}, {"passWord", "whatever"}}},
        {"/ssr/ssr-user/register",
         {{"email", "nobody@gmail.com"},
          {"passWord", "secret-1"},
          {"deviceId", "d"},
          {"randomCode", "000000"}}},
        {"/ssr/ssr-user/sentMail", {{"email", "nobody@gmail.com"}}},
        {"/ssr/ssr-user/recoverPassword", {{"email", "nobody@gmail.com"}, {"deviceId", "d"}}},
    };
    for (const auto& [path, body] : posts) {
        // An unknown token is sent to show that these routes do not check it.
        const Reply reply = postJson(path, body, kUnknownToken);
        EXPECT_NE(reply.statusCode(), 440) << path;
        EXPECT_NE(reply.statusCode(), -1) << path << " " << reply.body;
    }
    // The version routes answer with or without a token.
    for (const char* path : {"/ssr/app/version", "/ssr/windows/version"}) {
        EXPECT_EQ(get(path).statusCode(), 200) << path;
        EXPECT_EQ(get(path, kUnknownToken).statusCode(), 200) << path;
    }
}

TEST_F(TokenTest, DataFileHoldsNoTokenPasswordOrCode) {
    const Reply mail = postJson("/ssr/ssr-user/sentMail", {{"email", "user@gmail.com"}});
    ASSERT_EQ(mail.statusCode(), 200);
    const std::string code = mailedCode("user@gmail.com");
    {
        // No column of the pending code's row holds the code itself.
        const auto lock = server().storage().lock();
        // Reads every column of the one mail_codes row as text and looks for the code in each.
        Statement row = server().storage().database().prepare("SELECT * FROM mail_codes");
        ASSERT_TRUE(row.step());
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(row.text(column).find(code), std::string::npos) << "column " << column;
        }
    }

    const Reply reply = postJson("/ssr/ssr-user/register", {{"email", "user@gmail.com"},
                                                            {"passWord", "clear-text-password"},
                                                            {"deviceId", "device-1"},
                                                            {"randomCode", code}});
    const std::string token = reply.data().get<std::string>();
    stopServer(); // closes the file, folding the write-ahead log in
    // The file is read as raw bytes, so anything stored in clear would show up here.
    std::ifstream in(Storage::fileIn(m_dataDir.path() / "data"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    EXPECT_NE(file.find("user@gmail.com"), std::string::npos) << "sanity: the account is in this file";
    // Tokens reach the file only as digests.
    EXPECT_EQ(file.find(token), std::string::npos);
    EXPECT_EQ(file.find("clear-text-password"), std::string::npos);
    // The password is present only as an Argon2id hash string.
    EXPECT_NE(file.find("$argon2id$"), std::string::npos);
    startServer();
}

} // namespace
} // namespace nimbrel::server::testing
