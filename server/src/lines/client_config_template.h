#pragma once

#include "storage/line_store.h"

#include <string>
#include <string_view>

namespace nimbrel::server {

// Where the client puts the user id into the template.
inline constexpr std::string_view kUserIdPlaceholder = "tmpUserId";
// The core's HTTP inbound the client points the system proxy at.
inline constexpr int kClientHttpProxyPort = 10809;

// The complete V2Ray client configuration for a line, as text: an HTTP inbound on
// 127.0.0.1:10809 and all traffic out through VMess to the line server, with the user id
// left as the placeholder.
[[nodiscard]] std::string clientConfigTemplate(const Line& line);

} // namespace nimbrel::server
