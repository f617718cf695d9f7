#pragma once

#include <optional>
#include <string>

// The LAN proxy settings of WinINet (what Windows' proxy dialog shows), told to every running
// program at once. Plain Win32: no Qt here.
namespace wininet_proxy {

// Manual proxy "host:port" for every protocol, local addresses bypassed. false when refused.
[[nodiscard]] bool setHttpProxy(const std::wstring& server);
// Direct connections again. false when refused.
[[nodiscard]] bool clear();

struct Setting {
    // A fixed proxy is switched on.
    bool manual = false;
    // As stored: "host:port", or "http=host:port;https=..." per protocol.
    std::wstring server;
};
// The current LAN setting; nothing when it can not be read.
[[nodiscard]] std::optional<Setting> read();

} // namespace wininet_proxy
