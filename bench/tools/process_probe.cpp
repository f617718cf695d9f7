// nimbrel-bench-probe: starts a program once and prints, one "name value" line each, the time to
// its first frame and the CPU time it used until then, the time to a later ready mark, its resident memory
// after an idle spell and the CPU time it used over a further idle window.
#include "probe_options.h"
#include "proc_stats.h"
#include "running_program.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace {
using Clock = RunningProgram::Clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int measure(const ProbeOptions& options) {
    RunningProgram program(options.command, options.logFile);
    const auto deadline = after(options.timeoutSeconds);
    if (!program.waitForLine([&](std::string_view line) { return line == options.firstFrameLine; },
                             deadline)) {
        std::cerr << "no first frame from " << options.command[0] << '\n';
        return 1;
    }
    std::printf("first_frame_ms %.1f\n", millisecondsSince(program.startedAt()));
    // CPU time spent up to the first frame: steadier than wall time on a busy machine.
    if (const auto cpu = cpuSeconds(program.pid()))
        std::printf("first_frame_cpu_ms %.0f\n", *cpu * 1000);
    if (options.readyText) {
        const auto isReady = [&](std::string_view line) {
            return line.find(*options.readyText) != line.npos;
        };
        if (!program.waitForLine(isReady, deadline)) {
            std::cerr << "no ready mark from " << options.command[0] << '\n';
            return 1;
        }
        std::printf("ready_ms %.1f\n", millisecondsSince(program.startedAt()));
    }
    std::fflush(stdout);
    if (!options.settleSeconds)
        return 0;
    if (!program.idleUntil(after(*options.settleSeconds))) {
        std::cerr << options.command[0] << " ended while idle\n";
        return 1;
    }
    const auto resident = residentKib(program.pid());
    const auto cpuAtStart = cpuSeconds(program.pid());
    if (!resident || !cpuAtStart) {
        std::cerr << options.command[0] << " is gone\n";
        return 1;
    }
    std::printf("rss_kib %ld\n", *resident);
    std::fflush(stdout);
    if (!options.cpuWindowSeconds)
        return 0;
    if (!program.idleUntil(after(*options.cpuWindowSeconds))) {
        std::cerr << options.command[0] << " ended while idle\n";
        return 1;
    }
    const auto cpuAtEnd = cpuSeconds(program.pid());
    if (!cpuAtEnd) {
        std::cerr << options.command[0] << " is gone\n";
        return 1;
    }
    std::printf("cpu_s %.3f\n", *cpuAtEnd - *cpuAtStart);
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    try {
        return measure(parseProbeOptions(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const std::invalid_argument& error) {
        std::cerr << error.what()
                  << "\nusage: nimbrel-bench-probe [--ready TEXT] [--timeout S] [--settle S] "
                     "[--cpu-window S] [--log FILE] [--first-frame-line TEXT] -- PROGRAM ARGS...\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
