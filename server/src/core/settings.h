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

// At most `count` attempts in any `window`.
struct AttemptLimit {
    int count = 1;
    std::chrono::seconds window{60};

    friend bool operator==(const AttemptLimit&, const AttemptLimit&) = default;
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

    // A client has this long for a whole request, headers and body, however slowly it sends.
    std::chrono::seconds requestDeadline{20};
    // Connections served at once (one thread each), and from one client (its address, or its /64).
    std::size_t maxConnections = 256;
    std::size_t maxConnectionsPerClient = 64;

    // Failed logins and code mails, counted per address (letter case aside) and per client.
    AttemptLimit failedLoginsPerAddress{10, std::chrono::minutes{15}};
    AttemptLimit failedLoginsPerClient{30, std::chrono::minutes{15}};
    AttemptLimit mailsPerAddress{5, std::chrono::hours{1}};
    AttemptLimit mailsPerClient{20, std::chrono::hours{1}};
};

// The settings with the deployment defaults chosen at build time.
[[nodiscard]] ServerSettings defaultSettings();

// "a,b,,c" gives a, b, c: empty entries are dropped.
[[nodiscard]] std::vector<std::string> splitCommaList(std::string_view text);

// The address the server's own pages are reached under.
[[nodiscard]] std::string publicBaseUrl(const ServerSettings& settings, int boundPort);

} // namespace nimbrel::server
