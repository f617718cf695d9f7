#pragma once

#include <string>
#include <string_view>

namespace nimbrel::server {

// The key under which the limits count a client: its IPv4 address (IPv4-mapped IPv6 included), or
// the /64 network of an IPv6 address, which one subscriber usually holds whole. Anything else as it is.
[[nodiscard]] std::string clientGroupOf(std::string_view remoteAddress);

} // namespace nimbrel::server
