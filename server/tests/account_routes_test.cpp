/*
 * Drives the login and password-recovery routes over HTTP, checking both the envelope status code
 * and the text the client shows. Recovery works only from the device an account signed up from,
 * and it replaces the password with the configured recovery password. A derived fixture changes
 * that setting to show it is not fixed.
 */
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class LoginTest : public ServerTest {
protected:
    Reply login(const std::string& email, const std::string& password) {
        // The route reads the password under the key passWord.
        return postJson("/ssr/ssr-user/login", {{"email", email}, {"passWord", password}});
    }
    Reply recover(const std::string& email, const std::string& deviceId) {
        return postJson("/ssr/ssr-user/recoverPassword", {{"email", email}, {"deviceId", deviceId}});
    }
};

TEST_F(LoginTest, RightPasswordGivesAToken) {
    signUp("user@gmail.com", "correct-horse");
    const Reply reply = login("user@gmail.com", "correct-horse");
    ASSERT_EQ(reply.statusCode(), 200);
    // The token from the login is accepted on a route that needs one.
    EXPECT_EQ(get("/ssr/ssr-user/linkData", reply.data().get<std::string>()).statusCode(), 200);
}

TEST_F(LoginTest, WrongCredentialsGet500WithOneMessage) {
    signUp("user@gmail.com", "correct-horse");
    // Covers a wrong password, an empty one, a case change of the right one and an unknown
    // address. Password matching is therefore case-sensitive, and an unknown address looks the
    // same as a wrong password.
    const std::pair<const char*, const char*> cases[] = {
        {"user@gmail.com", "wrong-horse"},     {"user@gmail.com", ""},
        {"user@gmail.com", "CORRECT-HORSE"},   {"USER@gmail.com", "wrong-horse"},
        {"nobody@gmail.com", "correct-horse"},
    };
    for (const auto& [email, password] : cases) {
        const Reply reply = login(email, password);
        EXPECT_EQ(reply.statusCode(), 500) << email << " / " << password;
        // The same text whether the address exists or not.
        EXPECT_EQ(reply.statusText(), "账号或密码错误");
        EXPECT_TRUE(reply.data().is_null());
    }
}

TEST_F(LoginTest, RecoveryFromTheBoundDeviceSetsTheRecoveryPassword) {
    const std::string oldToken = signUp("user@gmail.com", "forgotten-1", "my-laptop");
    const Reply reply = recover("user@gmail.com", "my-laptop");
    ASSERT_EQ(reply.statusCode(), 200) << reply.body;

    // 860273 is the recovery password under the default settings.
    EXPECT_EQ(login("user@gmail.com", "860273").statusCode(), 200);
    EXPECT_EQ(login("user@gmail.com", "forgotten-1").statusCode(), 500);
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", oldToken).statusCode(), 440) << "a reset ends earlier logins";
}

TEST_F(LoginTest, RecoveryIsRefusedElsewhere) {
    signUp("user@gmail.com", "kept-password", "my-laptop");
    // An operator-made account has no bound device.
    server().accounts().putAccount("made@gmail.com", "kept-password", "", std::chrono::days{30});

    // Device ids must match exactly: a different id, an empty one and a case change are all
    // refused. An account with an empty bound device refuses even an empty id, and only an unknown
    // address gets its own message.
    const struct {
        const char* email;
        const char* deviceId;
        const char* message;
    } cases[] = {
        {"user@gmail.com", "someone-elses-pc", "请在注册时使用的设备上重置密码"},
        {"user@gmail.com", "", "请在注册时使用的设备上重置密码"},
        {"user@gmail.com", "MY-LAPTOP", "请在注册时使用的设备上重置密码"},
        {"made@gmail.com", "", "请在注册时使用的设备上重置密码"},
        {"nobody@gmail.com", "my-laptop", "该账号不存在"},
    };
    for (const auto& c : cases) {
        const Reply reply = recover(c.email, c.deviceId);
        EXPECT_EQ(reply.statusCode(), 500) << c.email << " from " << c.deviceId;
        EXPECT_EQ(reply.statusText(), c.message);
    }
    // The refused recoveries leave both passwords as they were.
    EXPECT_EQ(login("user@gmail.com", "kept-password").statusCode(), 200);
    EXPECT_EQ(login("made@gmail.com", "kept-password").statusCode(), 200);
}

class OtherRecoveryPasswordTest : public LoginTest {
protected:
    void adjustSettings(ServerSettings& settings) override { settings.recoveryPassword = "112233"; }
};

TEST_F(OtherRecoveryPasswordTest, RecoveryPasswordIsASetting) {
    signUp("user@gmail.com", "forgotten-1", "my-laptop");
    ASSERT_EQ(recover("user@gmail.com", "my-laptop").statusCode(), 200);
    EXPECT_EQ(login("user@gmail.com", "112233").statusCode(), 200);
    // The default recovery password no longer works once the setting replaces it.
    EXPECT_EQ(login("user@gmail.com", "860273").statusCode(), 500);
}

} // namespace
} // namespace nimbrel::server::testing
