#pragma once

#include <optional>
#include <string>
#include <vector>

// What nimbrel-bench-probe is asked to measure about one run of a program.
struct ProbeOptions {
    // A line on the program's standard output that marks its first frame.
    std::string firstFrameLine = "first frame";
    // Optional later mark (a line containing this text) after which the program counts as idle.
    std::optional<std::string> readyText;
    double timeoutSeconds = 30;
    // Idle time after the mark (or the first frame) before resident memory is read.
    std::optional<double> settleSeconds;
    // Window after the memory reading over which CPU time is counted.
    std::optional<double> cpuWindowSeconds;
    // Where the program's output goes (nothing is kept without it).
    std::optional<std::string> logFile;
    std::vector<std::string> command;
};

// Parses the arguments after the program name; throws std::invalid_argument with a usage hint.
[[nodiscard]] ProbeOptions parseProbeOptions(const std::vector<std::string>& arguments);
