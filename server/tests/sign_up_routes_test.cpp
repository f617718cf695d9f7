/*
 * Tests mailing sign-up codes and registering with them: code length, expiry, guess limits,
 * one-time use, a resend pause per address, accepted mail domains, and password length counted in
 * characters. SignUpTest wraps the two routes, and the fake clock is moved forward to cross each
 * time limit. OtherDomainsTest changes the accepted domains through adjustSettings.
 */
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

using namespace std::chrono_literals;

class SignUpTest : public ServerTest {
public:
    // Public so the case tables' steps can use them.
    void advanceClock(std::chrono::seconds step) { m_clock.advance(step); }
    std::string codeMailedTo(const std::string& email) { return mailedCode(email); }

    Reply sendMail(const std::string& email) {
        return postJson("/ssr/ssr-user/sentMail", {{"email", email}});
    }

    Reply registerWith(const std::string& email, const std::string& code,
                       const std::string& password = "secret-1") {
        return postJson(
            "/ssr/ssr-user/register",
            {{"email", email}, {"passWord", password}, {"deviceId", "device-1"}, {"randomCode", code}});
    }

    // Any six-digit code that differs from the given one.
    static std::string otherCode(const std::string& code) { return code == "000000" ? "000001" : "000000"; }
};

TEST_F(SignUpTest, CodeFromTheOutboxMakesTheAccountAndLogsIn) {
    const Reply mail = sendMail("new@qq.com");
    EXPECT_EQ(mail.statusCode(), 200);
    EXPECT_EQ(outboxSize(), 1u);
    const std::string code = mailedCode("new@qq.com");
    EXPECT_EQ(code.size(), 6u);

    const Reply reply = registerWith("new@qq.com", code);
    ASSERT_EQ(reply.statusCode(), 200) << reply.body;
    const std::string token = reply.data().get<std::string>();
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).statusCode(), 200);
    EXPECT_EQ(account("new@qq.com").deviceId, "device-1");
    EXPECT_EQ(account("new@qq.com").dueAt, m_clock.now() + std::chrono::days{1})
        << "a new account starts a trial";

    // The console names the mail file but never shows the code.
    const std::string log = m_log.text();
    EXPECT_NE(log.find("outbox"), std::string::npos);
    EXPECT_EQ(log.find(code), std::string::npos);
}

TEST_F(SignUpTest, RefusedCodes) {
    struct Case {
        const char* name;
        // Turns the mailed code into what the user sends, after whatever the case does first.
        std::function<std::string(SignUpTest&, const std::string& code)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"wrong code", [](SignUpTest&, const std::string& code) { return otherCode(code); }, "验证码错误"},
        {"empty code", [](SignUpTest&, const std::string&) { return std::string(); }, "验证码错误"},
        {"code with spaces", [](SignUpTest&, const std::string& code) { return " " + code; }, "验证码错误"},
        {"expired code",
         [](SignUpTest& test, const std::string& code) {
             // Ten minutes after mailing, the code has expired; CodeWorksUntilItsLastSecond shows
             // it still works one second earlier.
             test.advanceClock(10min);
             return code;
         },
         "验证码已过期，请重新获取"},
        {"code of another address",
         [](SignUpTest& test, const std::string& code) {
             EXPECT_EQ(test.sendMail("other@gmail.com").statusCode(), 200);
             const std::string otherAddressCode = test.codeMailedTo("other@gmail.com");
             // If the two random codes happen to match, a code different from both is sent
             // instead.
             return otherAddressCode == code ? otherCode(code) : otherAddressCode;
         },
         "验证码错误"},
        {"five wrong guesses first",
         [](SignUpTest& test, const std::string& code) {
             // Five wrong guesses use up the limit, so the correct code sent next is refused too.
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(test.registerWith("victim@gmail.com", otherCode(code)).statusText(), "验证码错误");
             }
             return code;
         },
         "验证码错误次数过多，请重新获取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.advance(1h); // past any earlier mail's resend pause
        ASSERT_EQ(sendMail("victim@gmail.com").statusCode(), 200);
        // prepare runs after the mail, so it can act on the fresh code before the sign-up attempt.
        const std::string sent = c.prepare(*this, mailedCode("victim@gmail.com"));
        const Reply reply = registerWith("victim@gmail.com", sent);
        EXPECT_EQ(reply.statusCode(), 500);
        EXPECT_EQ(reply.statusText(), c.message);
        EXPECT_TRUE(reply.data().is_null());
        // The storage lock is held while storage is read directly.
        const auto lock = server().storage().lock();
        EXPECT_FALSE(server().storage().accounts().findByEmail("victim@gmail.com"));
    }
}

TEST_F(SignUpTest, CodeWorksUntilItsLastSecond) {
    ASSERT_EQ(sendMail("late@gmail.com").statusCode(), 200);
    // One second short of the ten-minute life of a code.
    m_clock.advance(10min - 1s);
    EXPECT_EQ(registerWith("late@gmail.com", mailedCode("late@gmail.com")).statusCode(), 200);
}

TEST_F(SignUpTest, CodeIsUsedUpBySignUp) {
    ASSERT_EQ(sendMail("once@gmail.com").statusCode(), 200);
    const std::string code = mailedCode("once@gmail.com");
    ASSERT_EQ(registerWith("once@gmail.com", code).statusCode(), 200);
    {
        const auto lock = server().storage().lock();
        // A used code is deleted, not kept and marked as used.
        EXPECT_FALSE(server().storage().mailCodes().find("once@gmail.com")) << "no code left to use again";
    }
    const Reply again = registerWith("once@gmail.com", code, "another-password");
    EXPECT_EQ(again.statusCode(), 500);
    EXPECT_EQ(again.statusText(), "该邮箱已注册，请直接登录");
    EXPECT_EQ(logIn("once@gmail.com", "secret-1").size(), 64u) << "the first password still holds";
}

TEST_F(SignUpTest, OneMailPerAddressPerMinute) {
    ASSERT_EQ(sendMail("rate@gmail.com").statusCode(), 200);
    const std::string firstCode = mailedCode("rate@gmail.com");

    // 59 seconds is still inside the one-minute pause.
    m_clock.advance(59s);
    const Reply tooSoon = sendMail("rate@gmail.com");
    EXPECT_EQ(tooSoon.statusCode(), 500);
    EXPECT_EQ(tooSoon.statusText(), "验证码发送过于频繁，请1分钟后再试");
    EXPECT_EQ(outboxSize(), 1u);
    // The outbox now holds two mails: the first one to rate and the one to other.
    EXPECT_EQ(sendMail("other@gmail.com").statusCode(), 200) << "other addresses are not held up";

    // Exactly 60 seconds after the first mail, the pause is over.
    m_clock.advance(1s);
    ASSERT_EQ(sendMail("rate@gmail.com").statusCode(), 200);
    EXPECT_EQ(outboxSize(), 3u);
    const std::string secondCode = mailedCode("rate@gmail.com");
    // When the random code repeats, the old code cannot be told apart from the new one, so that
    // check is skipped.
    if (secondCode != firstCode) {
        EXPECT_EQ(registerWith("rate@gmail.com", firstCode).statusText(), "验证码错误")
            << "a new mail voids the old code";
    }
    EXPECT_EQ(registerWith("rate@gmail.com", secondCode).statusCode(), 200);
}

TEST_F(SignUpTest, RefusedAddressesGetNoMail) {
    const std::pair<const char*, const char*> cases[] = {
        {"someone@example.com", "仅支持以下邮箱注册：@qq.com、@163.com、@gmail.com"},
        {"someone@GMAIL.COM", "仅支持以下邮箱注册：@qq.com、@163.com、@gmail.com"},
        {"someone@gmail.com.evil.org", "仅支持以下邮箱注册：@qq.com、@163.com、@gmail.com"},
        {"", "邮箱格式不正确"},
        {"no-at-sign.gmail.com", "邮箱格式不正确"},
        {"two@@gmail.com", "邮箱格式不正确"},
        {"space @gmail.com", "邮箱格式不正确"},
        {"@gmail.com", "邮箱格式不正确"},
    };
    for (const auto& [email, message] : cases) {
        const Reply reply = sendMail(email);
        EXPECT_EQ(reply.statusCode(), 500) << email;
        EXPECT_EQ(reply.statusText(), message) << email;
    }
    EXPECT_EQ(outboxSize(), 0u);
}

TEST_F(SignUpTest, RegisteredAddressGetsNoMail) {
    // signUp sends the one mail counted below; the hour passes any resend pause so the refusal is
    // for the registered address.
    signUp("taken@163.com");
    m_clock.advance(1h);
    const Reply reply = sendMail("taken@163.com");
    EXPECT_EQ(reply.statusCode(), 500);
    EXPECT_EQ(reply.statusText(), "该邮箱已注册，请直接登录");
    EXPECT_EQ(outboxSize(), 1u);
}

TEST_F(SignUpTest, PasswordMustHaveSixCharacters) {
    ASSERT_EQ(sendMail("short@gmail.com").statusCode(), 200);
    const std::string code = mailedCode("short@gmail.com");
    for (const std::string& password :
         std::vector<std::string>{"", "12345", "密码五个字", std::string(129, 'x')}) {
        EXPECT_EQ(registerWith("short@gmail.com", code, password).statusText(), "密码需为6到128位")
            << password;
    }
    // Six Chinese characters are 18 bytes but count as six.
    EXPECT_EQ(registerWith("short@gmail.com", code, "六个字的密码").statusCode(), 200)
        << "characters are counted, not bytes";
}

// Joins the piece times copies, for building passwords of an exact character count.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST_F(SignUpTest, PasswordLengthCountsCharactersNotBytes) {
    const struct {
        const char* name;
        std::string password;
        bool accepted;
    } cases[] = {
        {"5 ASCII", repeated("a", 5), false},
        {"6 ASCII", repeated("a", 6), true},
        {"128 ASCII", repeated("a", 128), true},
        {"129 ASCII", repeated("a", 129), false},
        {"5 Chinese (15 bytes)", repeated("密", 5), false},
        {"6 Chinese", repeated("密", 6), true},
        {"44 Chinese (132 bytes)", repeated("码", 44), true},
        {"128 Chinese (384 bytes)", repeated("码", 128), true},
        {"129 Chinese", repeated("码", 129), false},
        {"128 four-byte characters (512 bytes)", repeated("😀", 128), true},
        {"129 four-byte characters", repeated("😀", 129), false},
        {"127 ASCII and one Chinese", repeated("a", 127) + "密", true},
        {"128 ASCII and one Chinese", repeated("a", 128) + "密", false},
    };
    // Each case signs up at its own address so an earlier sign-up never makes the address taken.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.advance(1h); // each sign-up on its own, past every mail limit
        const std::string email = "length" + std::to_string(++round) + "@gmail.com";
        ASSERT_EQ(sendMail(email).statusCode(), 200);
        const Reply reply = registerWith(email, mailedCode(email), c.password);
        if (c.accepted) {
            EXPECT_EQ(reply.statusCode(), 200) << reply.body;
            // Logging in with the exact password proves it was stored whole and not cut at a byte
            // limit.
            EXPECT_EQ(logIn(email, c.password).size(), 64u) << "the whole password is the password";
        } else {
            EXPECT_EQ(reply.statusCode(), 500);
            EXPECT_EQ(reply.statusText(), "密码需为6到128位");
        }
    }
}

class OtherDomainsTest : public SignUpTest {
protected:
    void adjustSettings(ServerSettings& settings) override {
        settings.acceptedMailDomains = {"@corp.example"};
    }
};

TEST_F(OtherDomainsTest, AcceptedDomainsAreASetting) {
    EXPECT_EQ(sendMail("me@corp.example").statusCode(), 200);
    EXPECT_EQ(sendMail("me@gmail.com").statusText(), "仅支持以下邮箱注册：@corp.example");
}

} // namespace
} // namespace nimbrel::server::testing
