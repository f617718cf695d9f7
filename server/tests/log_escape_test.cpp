#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

TEST(LogEscape, ControlCharactersAndLineSeparatorsBecomeVisible) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET /ssr/app/version 200", "GET /ssr/app/version 200"},
        {"line\nbreak", "line\\x0Abreak"},
        {"carriage\rreturn", "carriage\\x0Dreturn"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"tab\tand del\x7f", "tab\\x09and del\\x7F"},
        {"\x1b[2J\x1b[31mred", "\\x1B[2J\\x1B[31mred"},
        {"next\xc2\x85line", "next\\u0085line"}, // NEL, a C1 control
        {"csi\xc2\x9b", "csi\\u009B"},           // the one-byte CSI of C1
        {"para\xe2\x80\xa8graph\xe2\x80\xa9", "para\\u2028graph\\u2029"},
        {"not utf-8 \xff\xfe and cut \xe4\xb8", "not utf-8 \\xFF\\xFE and cut \\xE4\\xB8"},
        {"overlong \xc0\xaf slash", "overlong \\xC0\\xAF slash"},
        {"a forged \\x0A stays visible", "a forged \\\\x0A stays visible"},
        {"中文 and émoji 😀 stay", "中文 and émoji 😀 stay"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(escapedForLog(text), shown);
    }
}

class RequestLogTest : public ServerTest {};

TEST_F(RequestLogTest, RequestPathsCannotForgeConsoleLines) {
    const char* forged[] = {
        "/ssr/x%0Aaccount%20created:%20admin@qq.com",       "/ssr/x%0D%0Aaccount%20created:%20admin@qq.com",
        "/ssr/x%E2%80%A8account%20created:%20admin@qq.com", "/ssr/x%C2%85account%20created:%20admin@qq.com",
        "/ssr/x%1B[2K%0Daccount%20created:%20admin@qq.com", "/ssr/pay/x%0Aaccount%20created:%20admin@qq.com",
    };
    for (const char* path : forged) {
        // Every forged path is unknown to the server, so each gets 404 and a request line in the
        // log.
        EXPECT_EQ(get(path).httpStatus, 404) << path;
    }
    stopServer(); // request lines are logged after the answer; stopping waits for them
    const std::vector<std::string> lines = m_log.lines();
    std::size_t requestLines = 0;
    for (const std::string& line : lines) {
        // The lines come from splitting the log, so a raw carriage return or escape byte would
        // show here, and a raw newline would start a forged line.
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
        EXPECT_FALSE(line.starts_with("account created")) << line;
        if (line.find("account created: admin@qq.com 404") != std::string::npos) {
            ++requestLines;
        }
    }
    EXPECT_EQ(requestLines, std::size(forged) - 1) << m_log.text();
    EXPECT_NE(m_log.text().find("GET /ssr/x\\x0Aaccount created: admin@qq.com 404"), std::string::npos)
        << m_log.text();
    EXPECT_NE(m_log.text().find("GET /ssr/pay/*** 404"), std::string::npos)
        << "the payment path stays redacted:\n"
        << m_log.text();
}

} // namespace
} // namespace nimbrel::server::testing
