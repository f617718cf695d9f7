/*
 * Sends malformed, mistyped, oversized and unroutable requests to a running test server and checks
 * the status and message each one gets in the reply envelope. Every test ends with
 * expectServerAlive, so a crash or hang caused by the bad input shows up as a failed version
 * request. Tests use the fixture's get, post and postJson helpers. Errors are checked at two
 * levels: the HTTP status and the envelope's statusCode and statusText.
 */
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class BadInputTest : public ServerTest {
protected:
    // Called without a token, so any 200 here shows that the server still routes and answers.
    void expectServerAlive() {
        EXPECT_EQ(get("/ssr/app/version").httpStatus, 200) << "the server still answers";
    }
};

TEST_F(BadInputTest, MalformedBodiesGetAClearEnvelope) {
    // Each case pairs a label, the raw body and the exact statusText expected. The first seven
    // bodies are not a JSON object, including the one with invalid UTF-8, so they share one
    // message. The rest parse as objects but lack email, set it to null, or give it a non-text
    // type.
    const struct {
        const char* name;
        std::string body;
        const char* message;
    } cases[] = {
        {"empty body", "", "请求内容不是有效的 JSON 对象"},
        {"not JSON", "email=a@gmail.com", "请求内容不是有效的 JSON 对象"},
        {"cut off", R"({"email": "a@gmail.com")", "请求内容不是有效的 JSON 对象"},
        {"array", R"(["a@gmail.com"])", "请求内容不是有效的 JSON 对象"},
        {"null", "null", "请求内容不是有效的 JSON 对象"},
        {"string", R"("a@gmail.com")", "请求内容不是有效的 JSON 对象"},
        {"invalid UTF-8", "{\"email\": \"\xff\xfe@gmail.com\"}", "请求内容不是有效的 JSON 对象"},
        {"missing field", R"({"mail": "a@gmail.com"})", "缺少参数：email"},
        {"null field", R"({"email": null})", "缺少参数：email"},
        {"number field", R"({"email": 12345})", "参数类型错误：email 应为文本"},
        {"object field", R"({"email": {"x": 1}})", "参数类型错误：email 应为文本"},
        {"bool field", R"({"email": true})", "参数类型错误：email 应为文本"},
    };
    for (const auto& c : cases) {
        const Reply reply = post("/ssr/ssr-user/sentMail", c.body);
        // Malformed bodies are answered with HTTP 200 and the failure is carried only in the
        // envelope's 500, so both are checked.
        EXPECT_EQ(reply.httpStatus, 200) << c.name;
        EXPECT_EQ(reply.statusCode(), 500) << c.name;
        EXPECT_EQ(reply.statusText(), c.message) << c.name;
    }
    // No case may get as far as sending mail; an empty outbox shows that validation refused every
    // body first.
    EXPECT_EQ(outboxSize(), 0u);
    expectServerAlive();
}

TEST_F(BadInputTest, EveryPostChecksEveryField) {
    // Each POST endpoint paired with every text field its handler requires.
    const std::pair<const char*, std::vector<const char*>> requests[] = {
        {"/ssr/ssr-user/login", {"email", "passWord"}},
        {"/ssr/ssr-user/register", {"email", "passWord", "deviceId", "randomCode"}},
        {"/ssr/ssr-user/sentMail", {"email"}},
        {"/ssr/ssr-user/recoverPassword", {"email", "deviceId"}},
    };
    for (const auto& [path, fields] : requests) {
        // For each field in turn, two bodies are built. For login with passWord as the field,
        // missing is {"email":"text"} and mistyped is {"email":"text","passWord":42}. Only that
        // field is wrong, so the message must name it.
        for (const char* left : fields) {
            nlohmann::json missing = nlohmann::json::object();
            nlohmann::json mistyped = nlohmann::json::object();
            for (const char* field : fields) {
                if (field != std::string_view(left)) {
                    missing[field] = "text";
                }
                mistyped[field] =
                    field == std::string_view(left) ? nlohmann::json(42) : nlohmann::json("text");
            }
            EXPECT_EQ(postJson(path, missing).statusText(), std::string("缺少参数：") + left) << path;
            EXPECT_EQ(postJson(path, mistyped).statusText(),
                      std::string("参数类型错误：") + left + " 应为文本")
                << path;
        }
    }
    expectServerAlive();
}

TEST_F(BadInputTest, OversizedBodyIsRefused) {
    // The body is over 100 KiB of address text. It is refused with 413 both as the HTTP status and
    // in the envelope, unlike the malformed bodies above, which get HTTP 200.
    const std::string huge = R"({"email": ")" + std::string(100 * 1024, 'a') + R"(@gmail.com"})";
    const Reply reply = post("/ssr/ssr-user/sentMail", huge);
    EXPECT_EQ(reply.httpStatus, 413);
    EXPECT_EQ(reply.statusCode(), 413);
    EXPECT_EQ(reply.statusText(), "请求内容过大");
    expectServerAlive();
}

TEST_F(BadInputTest, UnknownPathsAndMethodsGet404) {
    // The list covers a known route with the wrong method, a route without the /ssr prefix,
    // unknown POSTs, and a pay-order path with one segment too many.
    const std::pair<const char*, const char*> requests[] = {
        {"GET", "/"},
        {"GET", "/ssr"},
        {"GET", "/ssr/nothing"},
        {"GET", "/ssr-user/linkData"}, // without the "/ssr" prefix
        {"GET", "/ssr/ssr-user/login"},
        {"POST", "/ssr/ssr-line/lines"},
        {"POST", "/ssr/unknown"},
        {"GET", "/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay/extra"},
    };
    for (const auto& [method, path] : requests) {
        // GETs carry kUnknownToken, so the 404 shows that an unknown route is reported before the
        // token is judged. POSTs send an empty object.
        const Reply reply = std::string_view(method) == "GET" ? get(path, kUnknownToken) : post(path, "{}");
        EXPECT_EQ(reply.httpStatus, 404) << method << " " << path;
        EXPECT_EQ(reply.statusCode(), 404) << method << " " << path;
        EXPECT_EQ(reply.statusText(), "接口不存在");
    }
    expectServerAlive();
}

TEST_F(BadInputTest, LongAndStrangeTextsAreRefusedCleanly) {
    // A valid token, so the line lookups below are judged on the id rather than refused for
    // authentication.
    const std::string token = signUp("user@gmail.com");
    const std::string longText(10000, 'x');
    // Very long texts, quote-laden strings, and an address with an embedded NUL. The explicit
    // length of 15 keeps the NUL and the text after it. Each body must end in an envelope 500.
    const std::pair<const char*, nlohmann::json> posts[] = {
        {"/ssr/ssr-user/login", {{"email", longText}, {"passWord", longText}}},
        {"/ssr/ssr-user/sentMail", {{"email", longText + "@gmail.com"}}},
        {"/ssr/ssr-user/recoverPassword", {{"email", "user@gmail.com"}, {"deviceId", longText}}},
        {"/ssr/ssr-user/login", {{"email", "user@gmail.com' OR '1'='1"}, {"passWord", "' OR '1'='1"}}},
        {"/ssr/ssr-user/sentMail", {{"email", std::string("nul\0l@gmail.com", 15)}}},
    };
    for (const auto& [path, body] : posts) {
        // Only the first 60 characters of the body are printed, so failure output stays readable.
        EXPECT_EQ(postJson(path, body).statusCode(), 500) << path << " " << body.dump().substr(0, 60);
    }
    // A 1000-digit id still fits within the URL limit and is answered as an unknown line. The
    // 10000-character id below exceeds the limit and gets 414 at both levels.
    EXPECT_EQ(get("/ssr/ssr-line/v2rayWinInfo/" + std::string(1000, '7'), token).statusText(), "线路不存在");
    const Reply tooLong = get("/ssr/ssr-line/v2rayWinInfo/" + longText, token);
    EXPECT_EQ(tooLong.httpStatus, 414);
    EXPECT_EQ(tooLong.statusCode(), 414);
    EXPECT_EQ(tooLong.statusText(), "请求地址过长");
    expectServerAlive();
}

} // namespace
} // namespace nimbrel::server::testing
