/*
 * Starts a command in a child process that is placed in its own process group. The child's
 * standard output goes to a pipe, and its standard error is appended to the log file or thrown
 * away. Output collects in m_pending, and readLine cuts it into lines while polling the pipe
 * against a deadline. waitForLine and idleUntil both loop over readLine and differ only in which
 * outcome ends them. Each line read is also copied to the log when one was given. Destruction
 * stops the whole group and only then closes the pipe.
 */
#include "running_program.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr auto kStopGrace = std::chrono::seconds(3);

int millisecondsUntil(RunningProgram::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - RunningProgram::Clock::now())
            .count();
    // Caps each poll wait at one second and turns a passed deadline into 0, a poll that does not
    // block. For example, 2500 ms left gives 1000, and a deadline 5 ms ago gives 0.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

[[noreturn]] void execChild(const std::vector<std::string>& command, int outputWrite, int errorFd) {
    // Own process group: stopping the program also stops whatever it started.
    setpgid(0, 0);
    // Both original descriptors carry O_CLOEXEC, so execvp closes them and only the duplicated
    // stdout and stderr stay open in the program.
    dup2(outputWrite, STDOUT_FILENO);
    dup2(errorFd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // Returns only on failure. The message then goes to the log file or /dev/null, and _exit with
    // 127 ends the forked copy without running the parent's exit handlers or flushing its stdio
    // buffers.
    execvp(argv[0], argv.data());
    const std::string message = std::string("cannot run ") + command[0] + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message.data(), message.size());
    _exit(127);
}
} // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& command,
                               const std::optional<std::string>& logFile) {
    if (logFile)
        m_log.open(*logFile, std::ios::app);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const char* errorPath = logFile ? logFile->c_str() : "/dev/null";
    // Opened before fork so the child inherits it. The file is created with mode 0600 when
    // missing.
    const int errorFd = open(errorPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    m_startedAt = Clock::now();
    m_pid = fork();
    if (m_pid == 0)
        execChild(command, pipeEnds[1], errorFd);
    close(pipeEnds[1]);
    if (errorFd >= 0)
        close(errorFd);
    m_output = pipeEnds[0];
    if (m_pid < 0) {
        close(m_output);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    // Done in both parent and child, so the group exists whichever of them runs first. stop()
    // depends on it by signalling -m_pid.
    setpgid(m_pid, m_pid);
}

RunningProgram::~RunningProgram() {
    stop();
    close(m_output);
}

bool RunningProgram::waitForLine(const std::function<bool(std::string_view)>& matches,
                                 Clock::time_point deadline) {
    std::string line;
    for (;;) {
        switch (readLine(line, deadline)) {
        case Outcome::Line:
            if (matches(line))
                return true;
            break;
        case Outcome::Timeout:
        case Outcome::Ended:
            return false;
        }
    }
}

bool RunningProgram::idleUntil(Clock::time_point until) {
    std::string line;
    for (;;) {
        switch (readLine(line, until)) {
        case Outcome::Line:
            break;
        case Outcome::Timeout:
            return true;
        case Outcome::Ended:
            return false;
        }
    }
}

RunningProgram::Outcome RunningProgram::readLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
        // Buffered whole lines are handed out before the end and the deadline are checked, so
        // output that arrived before the program ended is still delivered.
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (m_log.is_open())
                m_log << line << '\n' << std::flush;
            return Outcome::Line;
        }
        if (m_ended)
            return Outcome::Ended;
        if (Clock::now() >= deadline)
            return Outcome::Timeout;
        pollfd watched{m_output, POLLIN, 0};
        const int ready = poll(&watched, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // A timeout or an interrupted poll loops back, and the deadline check above then decides.
        if (ready <= 0)
            continue;
        char buffer[4096];
        // A read of 0 means every write end of the pipe is closed. Any error other than EINTR also
        // ends reading.
        const ssize_t count = read(m_output, buffer, sizeof buffer);
        if (count > 0)
            m_pending.append(buffer, static_cast<std::size_t>(count));
        else if (count == 0 || errno != EINTR)
            m_ended = true;
    }
}

void RunningProgram::stop() {
    if (m_pid <= 0)
        return;
    // A negative pid signals the whole process group, so children the program started get SIGTERM
    // too.
    kill(-m_pid, SIGTERM);
    const auto giveUp = Clock::now() + kStopGrace;
    int status = 0;
    // WNOHANG gives 0 while the child still runs, so the exit is polled every 10 ms until it
    // happens or the three-second grace runs out.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= giveUp) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the program left behind in its group goes too.
    kill(-m_pid, SIGKILL);
    // Marks the program as stopped, so a second call returns at once.
    m_pid = -1;
}
