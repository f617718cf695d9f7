#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nimbrel::server::testing {

// A real child process whose standard output and error go to a file, so no pipe can fill.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingDirectory, const std::filesystem::path& outputFile);
    // Kills the process if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] bool running();
    void sendSignal(int signal);
    // The exit code, or 128 + the signal that ended it. A process still running after the limit is
    // killed and gives -1, so a test fails instead of hanging.
    int wait(std::chrono::milliseconds limit = std::chrono::seconds{20});
    [[nodiscard]] std::string output() const;

private:
    pid_t m_pid = -1;
    int m_status = -1;
    std::filesystem::path m_outputFile;
};

// Polls until the condition holds or the limit passes; the limit only guards against hanging.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds{20});

[[nodiscard]] bool acceptsConnections(int port);

} // namespace nimbrel::server::testing
