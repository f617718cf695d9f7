/*
 * Builds the default settings from build-time constants and holds two helpers: splitCommaList,
 * which turns the accepted mail domains text into entries, and publicBaseUrl, which falls back to
 * the loopback address with the bound port.
 */
#include "core/settings.h"

#include "build_defaults.h"

namespace nimbrel::server {

ServerSettings defaultSettings() {
    ServerSettings settings;
    settings.acceptedMailDomains = splitCommaList(build_defaults::kAcceptedMailDomains);
    settings.recoveryPassword = build_defaults::kRecoveryPassword;
    settings.adminSecret = build_defaults::kAdminSecret;
    settings.version = VersionInfo{build_defaults::kWindowsVersion, build_defaults::kWindowsContent,
                                   build_defaults::kWebsite, build_defaults::kContact};
    return settings;
}

std::vector<std::string> splitCommaList(std::string_view text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Tracing "a,,b": "a" ends at 1, the empty span at 2 is skipped, "b" ends at size 4, then
    // start becomes 5 and the loop stops; empty text gives no items.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start) {
            items.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return items;
}

std::string publicBaseUrl(const ServerSettings& settings, int boundPort) {
    if (!settings.publicBaseUrl.empty()) {
        return settings.publicBaseUrl;
    }
    return "http://127.0.0.1:" + std::to_string(boundPort);
}

} // namespace nimbrel::server
