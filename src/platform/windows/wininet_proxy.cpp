#include "platform/windows/wininet_proxy.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace wininet_proxy {
namespace {

bool apply(std::vector<INTERNET_PER_CONN_OPTIONW>& options) {
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr; // the LAN connection
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.dwOptionError = 0;
    list.pOptions = options.data();
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)))
        return false;
    // Running programs read the settings again only when told.
    const bool changed = InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0) != FALSE;
    const bool refreshed = InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0) != FALSE;
    return changed && refreshed;
}

} // namespace

bool setHttpProxy(const std::wstring& server) {
    std::wstring proxyServer = server;
    std::wstring bypass = L"<local>";
    std::vector<INTERNET_PER_CONN_OPTIONW> options(3);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = proxyServer.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    return apply(options);
}

bool clear() {
    std::vector<INTERNET_PER_CONN_OPTIONW> options(1);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = PROXY_TYPE_DIRECT;
    return apply(options);
}

std::optional<Setting> read() {
    std::vector<INTERNET_PER_CONN_OPTIONW> options(2);
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = static_cast<DWORD>(options.size());
    list.pOptions = options.data();
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return std::nullopt;
    Setting setting;
    setting.manual = (options[0].Value.dwValue & PROXY_TYPE_PROXY) != 0;
    if (options[1].Value.pszValue != nullptr) {
        setting.server = options[1].Value.pszValue;
        // WinINet allocated the text for us.
        GlobalFree(options[1].Value.pszValue);
    }
    return setting;
}

} // namespace wininet_proxy
