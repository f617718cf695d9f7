/*
 * Reads figures for one process from Linux /proc text files; when the file cannot be opened, as
 * after the process has gone, the first read fails and nullopt is returned.
 */
#include "proc_stats.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

std::optional<long> residentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 is a prefix test; skipping the six-character label lets >> skip
        // the padding and read the number before the "kB" unit.
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            long kib = 0;
            if (fields >> kib)
                return kib;
        }
    }
    return std::nullopt;
}

std::optional<double> cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return std::nullopt;
    // The command name may hold spaces and parentheses: fields are counted after the last ')'.
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // After the name: state (3) … cmajflt (13), then utime (14) and stime (15).
    for (int index = 3; index <= 13; ++index)
        fields >> field;
    long long userTicks = 0;
    long long systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks))
        return std::nullopt;
    // Ticks are converted to seconds by the kernel's clock tick rate: 250 ticks at 100 per second
    // give 2.5 s.
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
