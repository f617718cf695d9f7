/*
 * Tests the line routes against a server holding five seeded lines: the public list, the per-line
 * credentials with their core configuration template, endpoint changes made directly in storage,
 * invalid line ids, and an expired subscription. SetUp signs up one user, whose token every
 * request uses. storedLine reads a line straight from storage under its lock, so each reply can be
 * compared with what is stored.
 */
#include "line_user_id.h"
#include "test_server.h"

#include <regex>

namespace nimbrel::server::testing {
namespace {

class LineTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_token = signUp("user@gmail.com");
    }

    Line storedLine(std::int64_t id) {
        // The lock is held only while the line is read; the Line is returned by value and used
        // after the lock is released.
        const auto lock = server().storage().lock();
        return server().storage().lines().find(id).value();
    }

    std::string m_token;
};

TEST_F(LineTest, ListHoldsTheSeededLinesWithTheClientsFields) {
    const Reply reply = get("/ssr/ssr-line/lines", m_token);
    ASSERT_EQ(reply.statusCode(), 200);
    const nlohmann::json& lines = reply.data();
    ASSERT_TRUE(lines.is_array());

    std::vector<std::string> names;
    int outOfOrder = 0;
    for (const nlohmann::json& line : lines) {
        EXPECT_TRUE(line["id"].is_number_integer());
        EXPECT_TRUE(line["lineName"].is_string());
        EXPECT_TRUE(line["lineRegion"].is_string());
        EXPECT_TRUE(line["userCount"].is_number_integer());
        EXPECT_TRUE(line["ssrAddress"].is_string());
        EXPECT_TRUE(line["status"].is_number_integer());
        EXPECT_TRUE(line["tags"].is_string());
        // The list must never carry the vmess credential; only the per-line credentials route
        // sends it.
        EXPECT_EQ(line.find("vmessId"), line.end()) << "credentials are not listed";
        names.push_back(line["lineName"]);
        // Status -1 marks a line that is out of order, and exactly one of the five seeded lines
        // is.
        outOfOrder += line["status"] == -1 ? 1 : 0;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"香港", "日本", "新加坡", "美国", "韩国"}));
    EXPECT_EQ(outOfOrder, 1);
    EXPECT_EQ(lines[0]["tags"], "高速,稳定,4K");
}

TEST_F(LineTest, CredentialsCarryAScrambledIdAndACompleteCoreConfiguration) {
    for (std::int64_t id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        const Line line = storedLine(id);
        const Reply reply = get("/ssr/ssr-line/v2rayWinInfo/" + std::to_string(id), m_token);
        ASSERT_EQ(reply.statusCode(), 200) << reply.body;
        const nlohmann::json& data = reply.data();
        for (const char* field : {"ip", "port", "type", "userId", "data"}) {
            EXPECT_TRUE(data[field].is_string()) << field << " must be a JSON string";
        }
        EXPECT_EQ(data["ip"], line.address);
        // The reply carries the port as a string, while the configuration inside data carries it
        // as a number.
        EXPECT_EQ(data["port"], std::to_string(line.port));
        EXPECT_EQ(data["type"], "vmess");

        const std::string userId = data["userId"];
        EXPECT_NE(userId, line.vmessId) << "sent scrambled";
        EXPECT_EQ(nimbrel::restoreUserId(userId), line.vmessId);
        // The restored id must have version-4 UUID form: a "4" starting the third group, and 8, 9,
        // a or b starting the fourth.
        EXPECT_TRUE(std::regex_match(
            nimbrel::restoreUserId(userId),
            std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

        const std::string text = data["data"];
        EXPECT_EQ(text.find(line.vmessId), std::string::npos) << "the template holds only the placeholder";
        ASSERT_NE(text.find("tmpUserId"), std::string::npos);
        // find and rfind agree only when the placeholder occurs once, so the client has a single
        // place to put the restored id.
        EXPECT_EQ(text.find("tmpUserId"), text.rfind("tmpUserId")) << "exactly one placeholder";
        const nlohmann::json config = nlohmann::json::parse(text);
        const nlohmann::json& inbound = config["inbounds"][0];
        EXPECT_EQ(inbound["protocol"], "http");
        EXPECT_EQ(inbound["listen"], "127.0.0.1");
        EXPECT_EQ(inbound["port"], 10809);
        const nlohmann::json& outbound = config["outbounds"][0];
        EXPECT_EQ(outbound["protocol"], "vmess");
        const nlohmann::json& server = outbound["settings"]["vnext"][0];
        EXPECT_EQ(server["address"], line.address);
        EXPECT_EQ(server["port"], line.port);
        EXPECT_EQ(server["users"][0]["id"], "tmpUserId");
    }
}

TEST_F(LineTest, LineEndpointsAreConfigurable) {
    {
        // The braces release the storage lock before the HTTP requests below are sent.
        const auto lock = server().storage().lock();
        ASSERT_TRUE(server().storage().lines().setEndpoint(3, "10.1.2.3", 24567));
        // An unknown line id is reported by a false return rather than by adding a line.
        EXPECT_FALSE(server().storage().lines().setEndpoint(99, "10.1.2.3", 24567));
    }
    const Reply reply = get("/ssr/ssr-line/v2rayWinInfo/3", m_token);
    EXPECT_EQ(reply.data()["ip"], "10.1.2.3");
    EXPECT_EQ(reply.data()["port"], "24567");
    const nlohmann::json config = nlohmann::json::parse(reply.data()["data"].get<std::string>());
    EXPECT_EQ(config["outbounds"][0]["settings"]["vnext"][0]["address"], "10.1.2.3");
    EXPECT_EQ(config["outbounds"][0]["settings"]["vnext"][0]["port"], 24567);
    const nlohmann::json list = get("/ssr/ssr-line/lines", m_token).data();
    // Line id 3 is the third entry of the seeded list, so its new address shows at index 2.
    EXPECT_EQ(list[2]["ssrAddress"], "10.1.2.3");
}

TEST_F(LineTest, UnknownLineIdsGet500) {
    for (const std::string id :
         {"0", "6", "999", "-1", "abc", "", "1x", " 1", "1.0", "99999999999999999999999", "1/2"}) {
        const Reply reply = get("/ssr/ssr-line/v2rayWinInfo/" + id, m_token);
        // Errors come back as HTTP 200, with 500 and the message in the reply's own status fields.
        EXPECT_EQ(reply.httpStatus, 200) << id;
        EXPECT_EQ(reply.statusCode(), 500) << id;
        EXPECT_EQ(reply.statusText(), "线路不存在") << id;
    }
}

TEST_F(LineTest, ExpiredSubscriptionGetsNoCredentials) {
    // The sign-up trial lasts one day, so advancing the clock by a day ends it.
    m_clock.advance(std::chrono::days{1});
    const Reply reply = get("/ssr/ssr-line/v2rayWinInfo/1", m_token);
    EXPECT_EQ(reply.statusCode(), 500);
    EXPECT_EQ(reply.statusText(), "会员已到期，请充值后再连接");
    EXPECT_EQ(get("/ssr/ssr-line/lines", m_token).statusCode(), 200) << "the list stays visible";
}

} // namespace
} // namespace nimbrel::server::testing
