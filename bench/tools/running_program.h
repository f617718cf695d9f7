#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A program started in its own process group with its standard output read line by line, so a
// mark it prints is seen the moment it arrives. Stopped (with its children) on destruction.
class RunningProgram {
public:
    using Clock = std::chrono::steady_clock;

    // Throws std::runtime_error when the program cannot be started.
    RunningProgram(const std::vector<std::string>& command, const std::optional<std::string>& logFile);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] Clock::time_point startedAt() const { return m_startedAt; }

    // Reads output until a line for which matches() holds; false when the program ends or the
    // deadline passes first.
    [[nodiscard]] bool waitForLine(const std::function<bool(std::string_view)>& matches,
                                   Clock::time_point deadline);
    // Keeps reading (so the program never blocks on a full pipe) until the given time; false when
    // the program ended meanwhile.
    [[nodiscard]] bool idleUntil(Clock::time_point until);

private:
    enum class Outcome { Line, Timeout, Ended };
    Outcome readLine(std::string& line, Clock::time_point deadline);
    void stop();

    pid_t m_pid = -1;
    int m_output = -1;
    Clock::time_point m_startedAt;
    std::string m_pending;
    std::ofstream m_log;
    bool m_ended = false;
};
