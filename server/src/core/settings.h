#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

// What the client's update check reads from "/windows/version".
struct VersionInfo {
    std::string windowsVersion;
    std::string windowsContent;
    std::string website;
    std::string contact;
};

// Card prices in yuan, as "/app/payMoneyDetail" announces them.
struct CardPrices {
    int month = 12;
    int quarter = 33;
    int year = 120;
};

struct ServerSettings {
    std::string bindAddress = "127.0.0.1";
    int port = 18199;
    std::filesystem::path dataDir;
    // Base of the addresses the server hands out for its own pages and pictures;
    // empty means http://127.0.0.1:<port>.
    std::string publicBaseUrl;
    std::vector<std::string> acceptedMailDomains;
    std::string recoveryPassword;
    // Empty disables the admin requests.
    std::string adminSecret;
    VersionInfo version;
    CardPrices prices;
    std::chrono::seconds tokenLifetime = std::chrono::days{30};
    // Subscription time a new account starts with.
    std::chrono::seconds trialPeriod = std::chrono::days{1};
    std::size_t maxBodyBytes = 64 * 1024;
};

// The settings with the deployment defaults chosen at build time.
[[nodiscard]] ServerSettings defaultSettings();

// "a,b,,c" gives a, b, c: empty entries are dropped.
[[nodiscard]] std::vector<std::string> splitCommaList(std::string_view text);

// The address the server's own pages are reached under.
[[nodiscard]] std::string publicBaseUrl(const ServerSettings& settings, int boundPort);

} // namespace nimbrel::server
