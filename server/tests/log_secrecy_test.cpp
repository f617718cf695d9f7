/*
 * Runs one account through each route this test touches that handles a secret: mailing a code, a
 * refused and an accepted sign-up, a refused and an accepted login, fetching line credentials,
 * paying an order and recovering a password. Each secret sent or received is collected along the
 * way. After the server stops, the test checks that the log records requests but contains none of
 * those strings.
 */
#include "line_user_id.h"
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class LogSecrecyTest : public ServerTest {};

TEST_F(LogSecrecyTest, SecretsOfAWholeSessionNeverReachTheLog) {
    std::vector<std::string> secrets = {"my-own-password", "860273"};

    ASSERT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", "user@gmail.com"}}).statusCode(), 200);
    secrets.push_back(mailedCode("user@gmail.com"));
    // The wrong code is chosen to differ from the mailed one: "000001" when the mailed code is
    // "000000", otherwise "000000".
    const std::string wrongCode = secrets.back() == "000000" ? "000001" : "000000";
    secrets.push_back(wrongCode);
    EXPECT_EQ(postJson("/ssr/ssr-user/register", {{"email", "user@gmail.com"},
                                                  {"passWord", "my-own-password"},
                                                  {"deviceId", "device-1"},
                                                  {"randomCode", wrongCode}})
                  .statusCode(),
              500);
    const Reply registered =
        postJson("/ssr/ssr-user/register", {{"email", "user@gmail.com"},
                                            {"passWord", "my-own-password"},
                                            {"deviceId", "device-1"},
                                            {"randomCode", mailedCode("user@gmail.com")}});
    ASSERT_EQ(registered.statusCode(), 200);
    // Sign-up answers with a login token in its data, and that token must not be logged either.
    secrets.push_back(registered.data());
    EXPECT_EQ(postJson("/ssr/ssr-user/login", {{"email", "user@gmail.com"}, {"passWord", "a-wrong-guess"}})
                  .statusCode(),
              500);
    secrets.push_back("a-wrong-guess");
    const std::string token = logIn("user@gmail.com", "my-own-password");
    secrets.push_back(token);

    const nlohmann::json credentials = get("/ssr/ssr-line/v2rayWinInfo/1", token).data();
    secrets.push_back(credentials["userId"]);
    // Both the id as served and the form restoreUserId gives back are checked, so neither spelling
    // may appear in the log.
    secrets.push_back(nimbrel::restoreUserId(credentials["userId"].get<std::string>()));
    const std::string url = get("/ssr/ssr-pay-order/rechargeTypeTwo/3/qqpay", token).data();
    // The order id is the last path segment of the payment page address.
    secrets.push_back(url.substr(url.rfind('/') + 1));
    ASSERT_EQ(postUrl(url + "/confirm", "").httpStatus, 303);
    ASSERT_EQ(
        postJson("/ssr/ssr-user/recoverPassword", {{"email", "user@gmail.com"}, {"deviceId", "device-1"}})
            .statusCode(),
        200);

    stopServer(); // request lines are logged after the answer; stopping waits for them
    const std::string log = m_log.text();
    // Guards against a vacuous pass: with an empty log, every search below would succeed
    // trivially.
    EXPECT_NE(log.find("POST /ssr/ssr-user/register 200"), std::string::npos) << "requests are logged";
    for (const std::string& secret : secrets) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log shows " << secret << ":\n" << log;
    }
}

} // namespace
} // namespace nimbrel::server::testing
