#pragma once

#include <string>

// The LAN proxy settings of WinINet (what Windows' proxy dialog shows), told to every running
// program at once. Plain Win32: no Qt here.
namespace wininet_proxy {

// Manual proxy "host:port" for every protocol, local addresses bypassed. false when refused.
[[nodiscard]] bool setHttpProxy(const std::wstring& server);
// Direct connections again. false when refused.
[[nodiscard]] bool clear();

} // namespace wininet_proxy
