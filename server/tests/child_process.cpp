/*
 * Starts a program in a forked child with its stdout and stderr written to a file, tracks when it
 * ends, and offers helpers to poll a condition and to probe a loopback TCP port. The exit state is
 * cached in m_status, which stays -1 while the child runs. running() reaps a finished child with a
 * non-blocking waitpid and records its status. sendSignal, wait and the destructor consult that
 * state, so they neither signal nor wait on a child already reaped.
 */
#include "child_process.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nimbrel::server::testing {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& workingDirectory,
                           const std::filesystem::path& outputFile)
    : m_outputFile(outputFile) {
    // The argument strings live in argv, and pointers refer into them. They must stay valid until
    // execv, which they do because argv outlives the fork in both processes.
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // In the child only the file open, chdir, the redirection and execv happen. Every failure path
    // leaves through _exit, so no parent destructors run in the child.
    if (m_pid == 0) {
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || chdir(workingDirectory.c_str()) != 0) {
            // 126 marks a setup failure before exec and 127 a failed execv. wait() reports them
            // like any other exit code.
            _exit(126);
        }
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close(output);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool ChildProcess::running() {
    if (m_status >= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // A child ended by a signal is recorded as 128 plus the signal number, so SIGKILL (9)
        // gives 137.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

void ChildProcess::sendSignal(int signal) {
    if (m_status < 0) {
        kill(m_pid, signal);
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
    if (waitUntil([this] { return !running(); }, limit)) {
        return m_status;
    }
    // On timeout the child is killed and reaped, and m_status is set so later calls see it as
    // ended. The call still returns -1, so a timeout is told apart from a real exit.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_status = 128 + SIGKILL;
    return -1;
}

std::string ChildProcess::output() const {
    std::ifstream in(m_outputFile);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The deadline is checked only after the condition fails, so the condition is evaluated at
        // least once even with a zero limit. Polling runs every 20 ms.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    return true;
}

bool acceptsConnections(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect means something is listening on that loopback port. The probe socket is
    // closed either way.
    const bool connected = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(sock);
    return connected;
}

} // namespace nimbrel::server::testing
