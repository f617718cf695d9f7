/*
 * Tests the link state that tells a client to drop its connection, read through linkCode as the
 * string "0" or "1". A kick, made by the command line or by the admin request, and the end of a
 * subscription both turn it to "1". A later credentials request turns it back to "0".
 * kickFromCommandLine runs the kick command with its own settings for the same data folder while
 * the test server keeps running. AdminKickTest sets an admin secret, so the admin route exists;
 * without that setting it answers 404.
 */
#include "app/commands.h"
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class LinkTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_token = signUp("user@gmail.com");
    }

    std::string linkCode() {
        const Reply reply = get("/ssr/ssr-user/linkData", m_token);
        EXPECT_EQ(reply.statusCode(), 200) << reply.body;
        EXPECT_TRUE(reply.data()["code"].is_string()) << "a text, not a number";
        // Falls back to an empty string when code is missing, so a failed reply makes the
        // comparison fail instead of throwing.
        return reply.data().value("code", "");
    }

    // The operator's command, run as the real command line runs it: its own connection to the file.
    int kickFromCommandLine(const std::string& email) {
        CommandLine commandLine;
        // Points at the same data folder as the running server, so the kick reaches it only
        // through the shared database file.
        commandLine.settings = testSettings(m_dataDir.path() / "data");
        commandLine.command = "kick";
        commandLine.arguments = {email};
        return runCommand(commandLine, m_log.log());
    }

    std::string m_token;
};

TEST_F(LinkTest, KickEndsTheConnectionOnceUntilTheNextCredentials) {
    EXPECT_EQ(linkCode(), "0");
    ASSERT_EQ(kickFromCommandLine("user@gmail.com"), 0);
    EXPECT_EQ(linkCode(), "1");
    // Reading the code does not reset it; only a credentials request does.
    EXPECT_EQ(linkCode(), "1") << "still ended until the user connects again";

    ASSERT_EQ(get("/ssr/ssr-line/v2rayWinInfo/2", m_token).statusCode(), 200);
    EXPECT_EQ(linkCode(), "0");
    EXPECT_EQ(linkCode(), "0");
}

TEST_F(LinkTest, KickOfAnUnknownAddressFails) {
    EXPECT_EQ(kickFromCommandLine("nobody@gmail.com"), 1);
    EXPECT_EQ(linkCode(), "0");
}

TEST_F(LinkTest, ExpiredSubscriptionEndsTheConnection) {
    // The trial ends exactly one day after sign-up: one second before, the code is still "0", and
    // at the full day it becomes "1".
    m_clock.advance(std::chrono::days{1} - std::chrono::seconds{1});
    EXPECT_EQ(linkCode(), "0");
    m_clock.advance(std::chrono::seconds{1});
    EXPECT_EQ(linkCode(), "1");
}

TEST_F(LinkTest, DueDateIsDateAndTimeText) {
    const Reply reply = get("/ssr/ssr-user/dueDate", m_token);
    ASSERT_EQ(reply.statusCode(), 200);
    // Signed up at 2024-01-31 10:00:00 UTC with a one-day trial.
    EXPECT_EQ(reply.data(), "2024-02-01 10:00:00");
}

class AdminKickTest : public LinkTest {
protected:
    void adjustSettings(ServerSettings& settings) override { settings.adminSecret = "operator-secret"; }

    Reply adminKick(const nlohmann::json& body, const std::string& secret) {
        httplib::Client client("127.0.0.1", m_server->port());
        httplib::Headers headers;
        // An empty secret means the header is left out entirely.
        if (!secret.empty()) {
            headers.emplace("X-Admin-Secret", secret);
        }
        const auto result = client.Post("/ssr/admin/kick", headers, body.dump(), "application/json");
        // parse with exceptions turned off yields a discarded JSON value for a non-JSON body
        // instead of throwing.
        Reply reply{result->status, result->body, nlohmann::json::parse(result->body, nullptr, false), {}};
        return reply;
    }
};

TEST_F(AdminKickTest, AcceptedOnlyWithTheSecret) {
    const struct {
        const char* name;
        nlohmann::json body;
        std::string secret;
        int statusCode;
    } cases[] = {
        {"no secret", {{"email", "user@gmail.com"}}, "", 410},
        {"wrong secret", {{"email", "user@gmail.com"}}, "operator-secreT", 410},
        {"longer secret", {{"email", "user@gmail.com"}}, "operator-secret2", 410},
        {"unknown account", {{"email", "nobody@gmail.com"}}, "operator-secret", 500},
        {"missing email", nlohmann::json::object(), "operator-secret", 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adminKick(c.body, c.secret).statusCode(), c.statusCode) << c.name;
        EXPECT_EQ(linkCode(), "0") << c.name;
    }
    EXPECT_EQ(adminKick({{"email", "user@gmail.com"}}, "operator-secret").statusCode(), 200);
    EXPECT_EQ(linkCode(), "1");
}

TEST_F(LinkTest, AdminRequestIsAbsentWithoutASecretSetting) {
    httplib::Client client("127.0.0.1", m_server->port());
    // An empty header value is sent to show that, without the setting, no secret at all opens the
    // route.
    const auto result = client.Post("/ssr/admin/kick", {{"X-Admin-Secret", ""}},
                                    R"({"email":"user@gmail.com"})", "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(linkCode(), "0");
}

} // namespace
} // namespace nimbrel::server::testing
