/*
 * Tests the attempt limits on failed logins and on verification-code mails, each counted per
 * address and per client. Requests go out raw from chosen loopback addresses, and the fixture can
 * advance a test clock. The fixture shrinks the limits so that a few requests reach them. The last
 * test drives AttemptLimiter directly to pin down its sliding window and how waits round to whole
 * minutes.
 */
#include "raw_connection.h"
#include "services/attempt_limiter.h"
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "right-password";

class AttemptLimitsTest : public ServerTest {
public:
    // Limits as {count, window}: 3 failed logins per address in 15 minutes, 5 per client in 10, 3
    // mails per address in an hour, 4 per client in 30 minutes.
    void adjustSettings(ServerSettings& settings) override {
        settings.failedLoginsPerAddress = {3, 15min};
        settings.failedLoginsPerClient = {5, 10min};
        settings.mailsPerAddress = {3, 60min};
        settings.mailsPerClient = {4, 30min};
    }

    // Each request from a loopback address of its own choosing: the server sees distinct clients.
    Reply loginFrom(const std::string& client, const std::string& email, const std::string& password) {
        return rawRequest(m_server->port(), client, "POST", "/ssr/ssr-user/login",
                          nlohmann::json{{"email", email}, {"passWord", password}}.dump());
    }
    Reply mailFrom(const std::string& client, const std::string& email) {
        return rawRequest(m_server->port(), client, "POST", "/ssr/ssr-user/sentMail",
                          nlohmann::json{{"email", email}}.dump());
    }
    void advanceClock(std::chrono::seconds step) { m_clock.advance(step); }
    void makeAccount(const std::string& email) {
        server().accounts().putAccount(email, kPassword, "", std::chrono::days{30});
    }
};

// One counted attempt: a failed login, or a code mail sent.
using Attempt = std::function<Reply(AttemptLimitsTest&, const std::string& client, const std::string& email)>;

const Attempt kFailedLogin = [](AttemptLimitsTest& test, const std::string& client,
                                const std::string& email) {
    return test.loginFrom(client, email, "wrong-password");
};
const Attempt kMail = [](AttemptLimitsTest& test, const std::string& client, const std::string& email) {
    // Past the one-mail-a-minute pause, which has a message of its own.
    test.advanceClock(1min);
    return test.mailFrom(client, email);
};

TEST_F(AttemptLimitsTest, EachLimitRefusesThenFreesAgain) {
    // For mails the clock moves a minute before each request, so the refusal's wait shrinks. Per
    // address, mails at minutes 1 to 3 and the refusal at minute 4 leave 61 - 4 = 57 minutes; per
    // client, mails at 1 to 4 and the refusal at 5 leave 31 - 5 = 26. Logins do not move the
    // clock, so their waits are the full window.
    const struct {
        const char* name;
        Attempt attempt;
        int limit;
        std::chrono::minutes window;
        bool perAddress; // else per client
        // After the limit: the request that is refused although it would succeed, and its success.
        std::function<Reply(AttemptLimitsTest&, const std::string& client, const std::string& email)> next;
        const char* refusal;
        const char* normalFailure; // what a counted attempt answers
    } cases[] = {
        {"failed logins per address", kFailedLogin, 3, 15min, true,
         [](AttemptLimitsTest& t, const std::string& client, const std::string& email) {
             return t.loginFrom(client, email, kPassword);
         },
         "登录失败次数过多，请15分钟后再试", "账号或密码错误"},
        {"failed logins per client", kFailedLogin, 5, 10min, false,
         [](AttemptLimitsTest& t, const std::string& client, const std::string& email) {
             return t.loginFrom(client, email, kPassword);
         },
         "登录失败次数过多，请10分钟后再试", "账号或密码错误"},
        {"mails per address", kMail, 3, 60min, true,
         [](AttemptLimitsTest& t, const std::string& client, const std::string& email) {
             t.advanceClock(1min);
             return t.mailFrom(client, email);
         },
         "验证码发送次数过多，请57分钟后再试", "操作成功"},
        {"mails per client", kMail, 4, 30min, false,
         [](AttemptLimitsTest& t, const std::string& client, const std::string& email) {
             t.advanceClock(1min);
             return t.mailFrom(client, email);
         },
         "验证码发送次数过多，请26分钟后再试", "操作成功"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartServer(); // the counts live in memory
        ++round;
        // The round number goes into both the addresses and the client addresses, so no round
        // reuses a key from an earlier one.
        const std::string prefix = "r" + std::to_string(round) + "-";
        // The key that runs out, and one fresh value of the other key per attempt.
        const std::string limitedClient = "127.0." + std::to_string(round) + ".1";
        const std::string limitedEmail = prefix + "victim@qq.com";
        auto email = [&](int i) {
            return c.perAddress ? limitedEmail : prefix + std::to_string(i) + "@qq.com";
        };
        auto client = [&](int i) {
            return c.perAddress ? "127.0." + std::to_string(round) + "." + std::to_string(10 + i)
                                : limitedClient;
        };
        // Accounts for the logins that would succeed; mails go to addresses without one.
        if (c.normalFailure == std::string("账号或密码错误")) {
            makeAccount(limitedEmail);
            makeAccount(prefix + "next@qq.com");
        }

        // Exactly limit counted attempts, each still answered as usual; the next one is the one
        // refused.
        for (int i = 0; i < c.limit; ++i) {
            const Reply counted = c.attempt(*this, client(i), email(i));
            EXPECT_EQ(counted.statusText(), c.normalFailure) << "attempt " << i + 1;
        }
        const std::string nextEmail = c.perAddress ? limitedEmail : prefix + "next@qq.com";
        const std::string nextClient =
            c.perAddress ? "127.0." + std::to_string(round) + ".99" : limitedClient;
        const Reply refused = c.next(*this, nextClient, nextEmail);
        // A refusal keeps HTTP 200; the error sits only in the envelope.
        EXPECT_EQ(refused.httpStatus, 200);
        EXPECT_EQ(refused.statusCode(), 500) << "an envelope the client shows as an error";
        EXPECT_EQ(refused.statusText(), c.refusal);
        EXPECT_TRUE(refused.data().is_null());

        // The other key is not held up: another address from the limited client, or the limited
        // address from another client, fails or succeeds as usual.
        const Reply other =
            c.perAddress ? c.attempt(*this, limitedClient, prefix + "other@qq.com")
                         : c.attempt(*this, "127.0." + std::to_string(round) + ".2", prefix + "other@qq.com");
        EXPECT_EQ(other.statusText(), c.normalFailure);

        // After a full window the first counted attempt has left it, even counting the extra
        // minutes the mail cases add.
        advanceClock(c.window);
        const Reply freed = c.next(*this, nextClient, nextEmail);
        EXPECT_EQ(freed.statusCode(), 200) << freed.body << " once the window has passed";
    }
}

TEST_F(AttemptLimitsTest, RightPasswordAfterTooManyWrongOnesIsRefusedToo) {
    makeAccount("target@qq.com");
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        const Reply reply = loginFrom("127.0.9." + std::to_string(1 + i % 200), "target@qq.com",
                                      "guess-" + std::to_string(i));
        ASSERT_EQ(reply.statusCode(), 500);
        refused += reply.statusText() == "登录失败次数过多，请15分钟后再试" ? 1 : 0;
    }
    EXPECT_EQ(refused, 197) << "three guesses are checked, the rest refused unchecked";
    // A new client with the right password is still refused, because it is the address count that
    // ran out.
    EXPECT_EQ(loginFrom("127.0.9.250", "target@qq.com", kPassword).statusText(),
              "登录失败次数过多，请15分钟后再试");
    EXPECT_EQ(loginFrom("127.0.9.250", "TARGET@qq.com", kPassword).statusText(),
              "登录失败次数过多，请15分钟后再试")
        << "another spelling of the address is the same address";
}

TEST_F(AttemptLimitsTest, SuccessForgivesTheAddressButNotTheClient) {
    makeAccount("forgetful@qq.com");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loginFrom("127.0.8.1", "forgetful@qq.com", "typo").statusText(), "账号或密码错误");
    }
    // Success clears the address's count of 2 but leaves the client at 2 failures.
    EXPECT_EQ(loginFrom("127.0.8.1", "forgetful@qq.com", kPassword).statusCode(), 200);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loginFrom("127.0.8.1", "forgetful@qq.com", "typo").statusText(), "账号或密码错误")
            << "the address starts counting again";
    }
    // The address is back at 2, below its limit of 3, while the client now has 4 of its 5.
    EXPECT_EQ(loginFrom("127.0.8.1", "forgetful@qq.com", kPassword).statusCode(), 200);
    // The client has four failures on its count: a fifth is checked, then even the right password waits.
    EXPECT_EQ(loginFrom("127.0.8.1", "someone@qq.com", "typo").statusText(), "账号或密码错误");
    // The client now has 5 failures, so its limit refuses even the right password for an address
    // with no failures.
    EXPECT_EQ(loginFrom("127.0.8.1", "forgetful@qq.com", kPassword).statusText(),
              "登录失败次数过多，请10分钟后再试");
}

TEST_F(AttemptLimitsTest, AnUnknownAddressCostsTheSamePasswordWork) {
    makeAccount("known@qq.com");
    const struct {
        const char* email;
        const char* password;
        int statusCode;
    } cases[] = {
        {"unknown@qq.com", "any-password", 500}, // the first makes the stand-in hash
        {"unknown@qq.com", "any-password", 500}, // later ones check against it
        {"nobody@gmail.com", "", 500},           {"known@qq.com", "wrong-password", 500},
        {"known@qq.com", kPassword, 200},
    };
    // Each case comes from its own client and no address reaches 3 failures, so no limit steps in
    // and every login reaches the password check.
    for (const auto& c : cases) {
        const std::uint64_t before = server().hasher().computations();
        // &c - cases is the index of the case, which gives each case its own client.
        EXPECT_EQ(loginFrom("127.0.7." + std::to_string(1 + (&c - cases)), c.email, c.password).statusCode(),
                  c.statusCode)
            << c.email;
        EXPECT_EQ(server().hasher().computations() - before, 1u) << c.email << ": one Argon2id computation";
    }
}

TEST(AttemptLimiter, CountsInASlidingWindow) {
    // Allows 2 attempts per address and 100 per client within 60 s. take yields nothing when an
    // attempt is allowed and the time to wait when it is refused.
    AttemptLimiter limiter({2, 60s}, {100, 60s});
    const Seconds start = kStartTime;
    EXPECT_FALSE(limiter.take("a", "c", start));
    EXPECT_FALSE(limiter.take("a", "c", start + 30s));
    // The attempts at 0 s and 30 s fill the window, so the one at 59 s waits until the first turns
    // 60 s old.
    EXPECT_EQ(limiter.take("a", "c", start + 59s), 1s) << "free once the first attempt is a minute old";
    // This is allowed, so the refused attempt at 59 s was not counted; the window now holds 30 s
    // and 60 s.
    EXPECT_FALSE(limiter.take("a", "c", start + 60s));
    // Refused until the attempt at 30 s leaves the window at 90 s: 90 - 61 = 29 s.
    EXPECT_EQ(limiter.take("a", "c", start + 61s), 29s);
    EXPECT_FALSE(limiter.take("b", "c", start + 61s)) << "other addresses count apart";
    EXPECT_FALSE(limiter.take("", "c", start + 61s)) << "no address: only the client counts";
    // Waits round up to whole minutes, and are never less than one.
    EXPECT_EQ(minutesToWait(1s), 1);
    EXPECT_EQ(minutesToWait(60s), 1);
    EXPECT_EQ(minutesToWait(61s), 2);
}

} // namespace
} // namespace nimbrel::server::testing
