/*
 * Reads and writes WinINet's per-connection proxy options for the LAN connection. setHttpProxy and
 * clear build an option list and pass it to apply, which stores the list and then announces it to
 * running programs. read queries the same three options and parses the server text with
 * singleProxyAddress.
 */
#include "platform/windows/wininet_proxy.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace wininet_proxy {
namespace {

// The list points into options, so the vector must outlive this call. When the store fails, the
// result comes back with announced still false and no notification is sent.
Change apply(std::vector<INTERNET_PER_CONN_OPTIONW>& options) {
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr; // the LAN connection
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.dwOptionError = 0;
    list.pOptions = options.data();
    Change change;
    change.stored =
        InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)) != FALSE;
    if (!change.stored)
        return change;
    // Running programs read the settings again only when told.
    const bool changed = InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0) != FALSE;
    const bool refreshed = InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0) != FALSE;
    change.announced = changed && refreshed;
    return change;
}

// Takes over a text that WinINet allocated for the caller.
std::wstring adopt(wchar_t* text) {
    if (text == nullptr)
        return {};
    // The text is copied before GlobalFree, because the pointer is no longer valid afterwards.
    std::wstring result(text);
    GlobalFree(text);
    return result;
}

} // namespace

Change setHttpProxy(std::wstring_view host, std::uint16_t port) {
    std::wstring server(host);
    server += L':';
    server += std::to_wstring(port);
    std::wstring bypass(kBypassList);
    std::vector<INTERNET_PER_CONN_OPTIONW> options(3);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = server.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    return apply(options);
}

Change clear() {
    std::vector<INTERNET_PER_CONN_OPTIONW> options(1);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    // Only the flags are written here; the stored server and bypass texts are left unchanged.
    options[0].Value.dwValue = PROXY_TYPE_DIRECT;
    return apply(options);
}

std::optional<Setting> read() {
    std::vector<INTERNET_PER_CONN_OPTIONW> options(3);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.pOptions = options.data();
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return std::nullopt;
    Setting setting;
    // manual depends only on the PROXY_TYPE_PROXY bit, whatever other bits are set.
    setting.manual = (options[0].Value.dwValue & PROXY_TYPE_PROXY) != 0;
    // WinINet allocates these texts and adopt frees them. A null pointer becomes an empty text.
    setting.server = adopt(options[1].Value.pszValue);
    setting.bypass = adopt(options[2].Value.pszValue);
    setting.address = singleProxyAddress(setting.server);
    return setting;
}

std::optional<Address> singleProxyAddress(std::wstring_view server) {
    // "http=...;https=..." names a proxy per protocol: not the one proxy this client sets.
    if (server.find_first_of(L"=;") != std::wstring_view::npos)
        return std::nullopt;
    // The last colon splits host from port, so the host part may itself contain colons.
    // "proxy:8080" gives host "proxy" and port 8080, while ":8080" is refused because its host is
    // empty.
    const std::size_t colon = server.rfind(L':');
    if (colon == std::wstring_view::npos || colon == 0)
        return std::nullopt;
    const std::wstring_view digits = server.substr(colon + 1);
    // At most five digits keeps the value small inside the loop. "99999" passes this check and is
    // then refused by the range check, as is "0".
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    std::uint32_t port = 0;
    for (const wchar_t digit : digits) {
        if (digit < L'0' || digit > L'9')
            return std::nullopt;
        port = port * 10 + static_cast<std::uint32_t>(digit - L'0');
    }
    if (port == 0 || port > 65535)
        return std::nullopt;
    return Address{std::wstring(server.substr(0, colon)), static_cast<std::uint16_t>(port)};
}

} // namespace wininet_proxy
