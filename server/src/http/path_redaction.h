#pragma once

#include <string>
#include <string_view>

namespace nimbrel::server {

// The request path as the access log may show it: payment page paths carry the secret order id,
// which is replaced by "***".
[[nodiscard]] std::string redactedPath(std::string_view path);

} // namespace nimbrel::server
