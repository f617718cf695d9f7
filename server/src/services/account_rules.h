#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// The client's own rule: something@something.something, one "@", no white space (nor control characters).
[[nodiscard]] bool isWellFormedEmail(std::string_view email);

// Exact, case-sensitive suffix match, as the client checks it.
[[nodiscard]] bool hasAcceptedDomain(std::string_view email, const std::vector<std::string>& domains);

// UTF-8 code points; the text is valid UTF-8 (the JSON reader refuses anything else).
[[nodiscard]] std::size_t characterCount(std::string_view text);

// From six to kMaxPasswordCharacters characters (UTF-8 code points), as "密码需为6到128位" says.
[[nodiscard]] bool isAcceptablePassword(std::string_view password);

inline constexpr std::size_t kMaxPasswordCharacters = 128;
// No address is longer (RFC 5321).
inline constexpr std::size_t kMaxEmailBytes = 254;

// Addresses are one account whatever their letters' case: "Foo@qq.com" is "foo@qq.com". ASCII only.
[[nodiscard]] std::string foldEmailCase(std::string_view email);

} // namespace nimbrel::server
