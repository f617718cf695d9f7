#pragma once

#include "core/settings.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    ServerSettings settings;
    // "serve", "add-user", "kick", "set-line", "line-configs" or "help".
    std::string command = "serve";
    std::vector<std::string> arguments;
    // add-user: subscription time and bound device.
    int days = 30;
    std::string deviceId;
};

// Options may stand before or after the command. Throws CommandLineError with a message for the user.
[[nodiscard]] CommandLine parseCommandLine(std::span<const std::string_view> arguments,
                                           ServerSettings defaults);

[[nodiscard]] std::string usageText();

} // namespace nimbrel::server
