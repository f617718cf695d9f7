/*
 * Turns the server's argument list into a CommandLine. Words of the form "--name VALUE" are looked
 * up in one table of setters, which write into the settings or the add-user fields; every other
 * word is positional. Options and positional words may be mixed in any order. The first positional
 * word names the command, and the rest are its arguments, checked against a fixed count for each
 * command. Numeric values go through parseNumber for a range check, and every problem becomes a
 * CommandLineError carrying a message for the user.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace nimbrel::server {

namespace {

// Accepts only a whole integer within [lowest, highest]. from_chars stops at the first character
// that is not a digit, so "12abc" leaves end short and is refused. An empty text fails too, and a
// value beyond int's range returns an error. For example, parseNumber("--port", "70000", 0, 65535)
// throws "--port needs a whole number from 0 to 65535".
int parseNumber(std::string_view option, std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw CommandLineError(std::string(option) + " needs a whole number from " + std::to_string(lowest) +
                               " to " + std::to_string(highest));
    }
    return value;
}

CardPrices parsePrices(std::string_view text) {
    // Needs exactly three comma-separated parts, in month, quarter, year order. Each must be a
    // whole number from 0 to 1000000, so a price of 0 passes.
    const std::vector<std::string> parts = splitCommaList(text);
    if (parts.size() != 3) {
        throw CommandLineError("--prices needs three numbers: MONTH,QUARTER,YEAR");
    }
    constexpr int kMaxPrice = 1000000;
    return CardPrices{parseNumber("--prices", parts[0], 0, kMaxPrice),
                      parseNumber("--prices", parts[1], 0, kMaxPrice),
                      parseNumber("--prices", parts[2], 0, kMaxPrice)};
}

// "COUNT/MINUTES": at most COUNT in any MINUTES.
AttemptLimit parseLimit(std::string_view option, std::string_view text) {
    // Only the first slash splits the text, so "10/15/3" leaves "15/3" as minutes, which
    // parseNumber refuses. Both halves must be at least 1, and the minutes at most one week
    // (10080). For example, "10/15" gives 10 per 15 minutes.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        throw CommandLineError(std::string(option) + " needs COUNT/MINUTES, e.g. 10/15");
    }
    constexpr int kMaxCount = 1000000;
    constexpr int kMaxMinutes = 7 * 24 * 60;
    return AttemptLimit{parseNumber(option, text.substr(0, slash), 1, kMaxCount),
                        std::chrono::minutes{parseNumber(option, text.substr(slash + 1), 1, kMaxMinutes)}};
}

using OptionSetter = std::function<void(CommandLine&, std::string_view value)>;

// Built once, on the first call, as a function-local static, and shared by every parse. The keys
// are views of string literals, so they outlive the map. Each setter assigns its field, so an
// option given twice keeps its last value.
const std::map<std::string_view, OptionSetter>& optionSetters() {
    constexpr int kMaxDays = 36500;
    constexpr int kMaxConnections = 10000;
    static const std::map<std::string_view, OptionSetter> setters = {
        {"--port",
         [](CommandLine& c, std::string_view v) {
             // 0 passes the range check; the usage text describes it as picking a free port.
             c.settings.port = parseNumber("--port", v, 0, 65535);
         }},
        {"--bind",
         [](CommandLine& c, std::string_view v) {
             c.settings.bindAddress = v;
         }},
        {"--data",
         [](CommandLine& c, std::string_view v) {
             c.settings.dataDir = std::string(v);
         }},
        {"--public-url",
         [](CommandLine& c, std::string_view v) {
             c.settings.publicBaseUrl = v;
         }},
        {"--mail-domains",
         [](CommandLine& c, std::string_view v) {
             c.settings.acceptedMailDomains = splitCommaList(v);
         }},
        {"--recovery-password",
         [](CommandLine& c, std::string_view v) {
             c.settings.recoveryPassword = v;
         }},
        {"--admin-secret",
         [](CommandLine& c, std::string_view v) {
             c.settings.adminSecret = v;
         }},
        {"--windows-version",
         [](CommandLine& c, std::string_view v) {
             c.settings.version.windowsVersion = v;
         }},
        {"--windows-content",
         [](CommandLine& c, std::string_view v) {
             c.settings.version.windowsContent = v;
         }},
        {"--website",
         [](CommandLine& c, std::string_view v) {
             c.settings.version.website = v;
         }},
        {"--contact",
         [](CommandLine& c, std::string_view v) {
             c.settings.version.contact = v;
         }},
        {"--prices",
         [](CommandLine& c, std::string_view v) {
             c.settings.prices = parsePrices(v);
         }},
        {"--trial-days",
         [](CommandLine& c, std::string_view v) {
             // Trial days may be 0, while token days start at 1.
             c.settings.trialPeriod = std::chrono::days{parseNumber("--trial-days", v, 0, kMaxDays)};
         }},
        {"--token-days",
         [](CommandLine& c, std::string_view v) {
             c.settings.tokenLifetime = std::chrono::days{parseNumber("--token-days", v, 1, kMaxDays)};
         }},
        {"--request-seconds",
         [](CommandLine& c, std::string_view v) {
             c.settings.requestDeadline = std::chrono::seconds{parseNumber("--request-seconds", v, 1, 3600)};
         }},
        {"--max-connections",
         [](CommandLine& c, std::string_view v) {
             // The lower bound of 1 keeps a negative number from reaching the cast to size_t.
             c.settings.maxConnections =
                 static_cast<std::size_t>(parseNumber("--max-connections", v, 1, kMaxConnections));
         }},
        {"--max-client-connections",
         [](CommandLine& c, std::string_view v) {
             c.settings.maxConnectionsPerClient =
                 static_cast<std::size_t>(parseNumber("--max-client-connections", v, 1, kMaxConnections));
         }},
        {"--failed-logins-per-address",
         [](CommandLine& c, std::string_view v) {
             c.settings.failedLoginsPerAddress = parseLimit("--failed-logins-per-address", v);
         }},
        {"--failed-logins-per-client",
         [](CommandLine& c, std::string_view v) {
             c.settings.failedLoginsPerClient = parseLimit("--failed-logins-per-client", v);
         }},
        {"--mails-per-address",
         [](CommandLine& c, std::string_view v) {
             c.settings.mailsPerAddress = parseLimit("--mails-per-address", v);
         }},
        {"--mails-per-client",
         [](CommandLine& c, std::string_view v) {
             c.settings.mailsPerClient = parseLimit("--mails-per-client", v);
         }},
        {"--days",
         [](CommandLine& c, std::string_view v) {
             // --days and --device feed only add-user, but every command accepts them.
             c.days = parseNumber("--days", v, 0, kMaxDays);
         }},
        {"--device",
         [](CommandLine& c, std::string_view v) {
             c.deviceId = v;
         }},
    };
    return setters;
}

// Each command paired with the exact number of positional words that must follow it. "help" is
// absent because it returns before this check.
struct CommandShape {
    std::string_view name;
    std::size_t argumentCount;
};

constexpr CommandShape kCommands[] = {
    {"serve", 0}, {"add-user", 2}, {"kick", 1}, {"set-line", 3}, {"line-configs", 1},
};

} // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments, ServerSettings defaults) {
    CommandLine commandLine;
    commandLine.settings = std::move(defaults);
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Returns at once, so words after it are never examined and no --data is required.
        if (argument == "--help" || argument == "-h") {
            commandLine.command = "help";
            return commandLine;
        }
        // Any word not starting with "--" is positional, including a lone "-". A value is taken by
        // ++i below without this test, so a value that starts with "--" is still read as the
        // value.
        if (!argument.starts_with("--")) {
            positional.emplace_back(argument);
            continue;
        }
        const auto setter = optionSetters().find(argument);
        if (setter == optionSetters().end()) {
            throw CommandLineError("unknown option " + std::string(argument));
        }
        // An option given as the last word has no value to take.
        if (i + 1 == arguments.size()) {
            throw CommandLineError(std::string(argument) + " needs a value");
        }
        setter->second(commandLine, arguments[++i]);
    }

    // With no positional word, the command keeps its default, "serve".
    if (!positional.empty()) {
        commandLine.command = positional.front();
        commandLine.arguments.assign(positional.begin() + 1, positional.end());
    }
    // An unknown command or a wrong argument count is reported before a missing --data.
    const auto shape = std::ranges::find(kCommands, commandLine.command, &CommandShape::name);
    if (shape == std::end(kCommands)) {
        throw CommandLineError("unknown command " + commandLine.command);
    }
    if (commandLine.arguments.size() != shape->argumentCount) {
        throw CommandLineError(commandLine.command + " takes " + std::to_string(shape->argumentCount) +
                               " argument(s)");
    }
    // A data folder already set in the defaults satisfies this check without --data.
    if (commandLine.settings.dataDir.empty()) {
        throw CommandLineError("--data DIR is required");
    }
    return commandLine;
}

// Raw string literal. The defaults it lists are plain text and are not read from ServerSettings,
// so the two must be changed together.
std::string usageText() {
    return R"(usage: nimbrel-account-server --data DIR [options] [command]

commands:
  serve                        answer the client's requests (the default)
  add-user EMAIL PASSWORD      create an account, or reset its password and due date
           [--days N]          subscription time from now (default 30)
           [--device ID]       device allowed to recover the password (default none)
  kick EMAIL                   end the user's connection at its next link check
  set-line ID HOST PORT        where line ID's V2Ray server listens
  line-configs OUTDIR          write OUTDIR/line-ID.json, a V2Ray server configuration per line

options (serve):
  --port N                     default 18199; 0 picks a free port
  --bind ADDRESS               default 127.0.0.1
  --public-url URL             base of the payment and picture addresses (default http://127.0.0.1:PORT)
  --mail-domains LIST          accepted sign-up mail domains, comma-separated
  --recovery-password TEXT     password an account gets after a recovery
  --admin-secret TEXT          enables POST /ssr/admin/kick from loopback with header X-Admin-Secret
  --windows-version TEXT       --windows-content TEXT   --website URL   --contact URL
  --prices MONTH,QUARTER,YEAR  card prices in yuan (default 12,33,120)
  --trial-days N               subscription time of a new account (default 1)
  --token-days N               login token lifetime (default 30)
  --request-seconds N          time a client has to send a whole request (default 20)
  --max-connections N          connections served at once (default 256)
  --max-client-connections N   of those, from one client address or IPv6 /64 (default 64)
  --failed-logins-per-address COUNT/MINUTES   (default 10/15)
  --failed-logins-per-client COUNT/MINUTES    (default 30/15)
  --mails-per-address COUNT/MINUTES           code mails (default 5/60; also one a minute)
  --mails-per-client COUNT/MINUTES            (default 20/60)

The server prints "listening on http://ADDRESS:PORT" once it accepts requests.
)";
}

} // namespace nimbrel::server
