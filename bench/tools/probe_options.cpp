/*
 * Turns the probe's argument list into ProbeOptions: option/value pairs up to "--", then
 * everything after "--" as the command to run. Seconds values must be a whole non-negative number,
 * and a CPU window is refused without a settle time.
 */
#include "probe_options.h"

#include <stdexcept>

namespace {
double parseSeconds(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = -1;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Example: "2s" parses 2 but used is 1 of 2 characters, so it is rejected; "abc" throws and
    // used is reset to 0; "-1" fails the sign test.
    if (used != text.size() || value < 0)
        throw std::invalid_argument(option + " needs a number of seconds");
    return value;
}
} // namespace

ProbeOptions parseProbeOptions(const std::vector<std::string>& arguments) {
    ProbeOptions options;
    std::size_t i = 0;
    for (; i < arguments.size() && arguments[i] != "--"; ++i) {
        const std::string& option = arguments[i];
        // Every option takes a value, and a following "--" counts as a missing one.
        if (i + 1 >= arguments.size() || arguments[i + 1] == "--")
            throw std::invalid_argument(option + " needs a value");
        const std::string& value = arguments[++i];
        if (option == "--first-frame-line")
            options.firstFrameLine = value;
        else if (option == "--ready")
            options.readyText = value;
        else if (option == "--timeout")
            options.timeoutSeconds = parseSeconds(option, value);
        else if (option == "--settle")
            options.settleSeconds = parseSeconds(option, value);
        else if (option == "--cpu-window")
            options.cpuWindowSeconds = parseSeconds(option, value);
        else if (option == "--log")
            options.logFile = value;
        else
            throw std::invalid_argument("unknown option " + option);
    }
    // i stops on "--"; without one the command stays empty and the next check throws.
    if (i < arguments.size())
        options.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
    if (options.command.empty())
        throw std::invalid_argument("no program given after --");
    // The CPU window is counted after the settle reading, so it cannot stand alone.
    if (options.cpuWindowSeconds && !options.settleSeconds)
        throw std::invalid_argument("--cpu-window needs --settle");
    return options;
}
