#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The LAN proxy settings of WinINet (what Windows' proxy dialog shows), told to every running
// program at once. Plain Win32: no Qt here, so the Windows test program runs all of it under Wine.
namespace wininet_proxy {

// Addresses that never go through the proxy: "<local>" is every host name without a dot.
inline constexpr std::wstring_view kBypassList = L"<local>";

// How far a change got: written to the settings, then told to the running programs. Only both
// together are a change that took effect everywhere.
struct Change {
    bool stored = false;
    bool announced = false;

    [[nodiscard]] bool succeeded() const { return stored && announced; }
};

// Manual proxy "host:port" for every protocol, kBypassList bypassed.
[[nodiscard]] Change setHttpProxy(std::wstring_view host, std::uint16_t port);
// Direct connections again. The proxy address stays filled in, switched off, as the dialog does.
[[nodiscard]] Change clear();

struct Address {
    std::wstring host;
    std::uint16_t port = 0;
};

struct Setting {
    // A fixed proxy is switched on.
    bool manual = false;
    // As stored: "host:port", or "http=host:port;https=..." per protocol.
    std::wstring server;
    std::wstring bypass;
    // The one proxy for every protocol that server names; nothing for any other form.
    std::optional<Address> address;
};
// The current LAN setting; nothing when it can not be read.
[[nodiscard]] std::optional<Setting> read();

// "host:port" with a port of 1 to 65535; nothing for a per-protocol list, a missing host or a port
// that is not a plain number in range.
[[nodiscard]] std::optional<Address> singleProxyAddress(std::wstring_view server);

} // namespace wininet_proxy
