/*
 * Checks escapeHtml against a table: markup characters, ampersands and both quote kinds are
 * replaced, while plain and non-ASCII text passes through unchanged.
 */
#include "web/html_escape.h"

#include <gtest/gtest.h>

namespace nimbrel::server {
namespace {

TEST(HtmlEscape, EscapesMarkupAndQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain 文本", "plain 文本"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a&b", "a&amp;b"},
        {"&amp;", "&amp;amp;"},
        {R"(" onclick="x)", "&quot; onclick=&quot;x"},
        {"it's", "it&#39;s"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(escapeHtml(text), escaped);
    }
}

} // namespace
} // namespace nimbrel::server
