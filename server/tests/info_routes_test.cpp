/*
 * Tests the unauthenticated and informational routes of a running test server: the version probe,
 * the version reply from default and configured settings, the price list, and the website list
 * with its pictures served by the same server.
 */
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class InfoTest : public ServerTest {};

TEST_F(InfoTest, ProbeAnswers200WithoutAnyHeader) {
    // A bare client with no token header, to show the probe needs no credentials.
    httplib::Client client("127.0.0.1", m_server->port());
    const auto result = client.Get("/ssr/app/version");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(InfoTest, VersionCarriesTheDefaults) {
    const Reply reply = get("/ssr/windows/version");
    ASSERT_EQ(reply.statusCode(), 200);
    // With no adjusted settings the version is the default "0.0.5"; the other three fields are
    // only checked to be strings.
    EXPECT_EQ(reply.data()["windowsVersion"], "0.0.5");
    for (const char* field : {"windowsContent", "website", "contact"}) {
        EXPECT_TRUE(reply.data()[field].is_string()) << field;
    }
}

class ConfiguredVersionTest : public ServerTest {
protected:
    // The configured VersionInfo replaces the defaults, and the reply must hold exactly its four
    // fields in these names.
    void adjustSettings(ServerSettings& settings) override {
        settings.version = VersionInfo{"0.0.6", "新版本", "https://site.example", "https://contact.example"};
    }
};

TEST_F(ConfiguredVersionTest, VersionIsASetting) {
    EXPECT_EQ(get("/ssr/windows/version").data(), (nlohmann::json{{"windowsVersion", "0.0.6"},
                                                                  {"windowsContent", "新版本"},
                                                                  {"website", "https://site.example"},
                                                                  {"contact", "https://contact.example"}}));
}

TEST_F(InfoTest, PricesAreNumbers) {
    const Reply reply = get("/ssr/app/payMoneyDetail", signUp("user@gmail.com"));
    ASSERT_EQ(reply.statusCode(), 200);
    // The prices must be JSON numbers, not strings: 12, 33 and 120.
    EXPECT_EQ(reply.data(), (nlohmann::json{{"month", 12}, {"quarter", 33}, {"year", 120}}));
}

TEST_F(InfoTest, WebsiteListPicturesAreServedHere) {
    const Reply reply = get("/ssr/website/webList", signUp("user@gmail.com"));
    ASSERT_EQ(reply.statusCode(), 200);
    ASSERT_TRUE(reply.data().is_array());
    ASSERT_FALSE(reply.data().empty());
    for (const nlohmann::json& site : reply.data()) {
        SCOPED_TRACE(site.dump());
        ASSERT_TRUE(site["name"].is_string());
        ASSERT_TRUE(site["url"].is_string());
        ASSERT_TRUE(site["imageUrl"].is_string());
        EXPECT_TRUE(site["url"].get<std::string>().starts_with("https://"));
        // Each imageUrl must point back to this server and load without a token.
        const Reply picture = getUrl(site["imageUrl"]); // no token: an image loader sends none
        EXPECT_EQ(picture.httpStatus, 200);
        // The body must start with the PNG file signature and come with the image/png content
        // type.
        EXPECT_TRUE(picture.body.starts_with("\x89PNG\r\n\x1a\n"));
        const auto type = picture.headers.find("Content-Type");
        ASSERT_NE(type, picture.headers.end());
        EXPECT_EQ(type->second, "image/png");
    }
    EXPECT_EQ(get("/ssr/images/sites/missing.png").httpStatus, 404);
    // A percent-encoded path that climbs out of the pictures folder toward the database file must
    // get 404, the same as a missing picture.
    EXPECT_EQ(get("/ssr/images/sites/..%2F..%2Fnimbrel.sqlite3").httpStatus, 404);
}

} // namespace
} // namespace nimbrel::server::testing
