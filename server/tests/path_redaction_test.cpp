/*
 * Checks that redactedPath replaces the segment after a leading /ssr/pay/ with *** (keeping later
 * segments, even when the segment is empty) and leaves every other path unchanged, including one
 * where /ssr/pay/ appears further along.
 */
#include "http/path_redaction.h"

#include <gtest/gtest.h>

namespace nimbrel::server {
namespace {

TEST(PathRedaction, HidesOrderIdsAndKeepsOtherPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"/ssr/pay/0123456789abcdef0123456789abcdef", "/ssr/pay/***"},
        {"/ssr/pay/0123456789abcdef0123456789abcdef/confirm", "/ssr/pay/***/confirm"},
        {"/ssr/pay/", "/ssr/pay/***"},
        {"/ssr/ssr-line/v2rayWinInfo/3", "/ssr/ssr-line/v2rayWinInfo/3"},
        {"/ssr/ssr-user/login", "/ssr/ssr-user/login"},
        {"/other/ssr/pay/x", "/other/ssr/pay/x"},
    };
    for (const auto& [path, shown] : cases) {
        EXPECT_EQ(redactedPath(path), shown);
    }
}

} // namespace
} // namespace nimbrel::server
