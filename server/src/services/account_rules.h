#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// The client's own rule: something@something.something, one "@", no white space (nor control characters).
[[nodiscard]] bool isWellFormedEmail(std::string_view email);

// Exact, case-sensitive suffix match, as the client checks it.
[[nodiscard]] bool hasAcceptedDomain(std::string_view email, const std::vector<std::string>& domains);

// At least six characters (UTF-8 code points) and at most kMaxPasswordBytes bytes.
[[nodiscard]] bool isAcceptablePassword(std::string_view password);

inline constexpr std::size_t kMaxPasswordBytes = 128;

} // namespace nimbrel::server
