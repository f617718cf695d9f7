#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What starting and stopping the core needs from the operating system. Plain std C++: the
// Windows side is written against Win32 only. Implemented in platform/linux and platform/windows.
namespace core_platform {

struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// The core's file name inside connect/.
[[nodiscard]] std::string coreExecutableName();

// The core's arguments: it reads the configuration file given here and no other.
[[nodiscard]] std::vector<std::string> coreArguments(const std::string& configPath);

// The command whose output lists the listening sockets with their owners, or nullopt where the
// system is read directly.
[[nodiscard]] std::optional<Command> listingCommand();

// The processes listening on the local TCP port, on any local address, each once. listing is the
// listing command's output (unused where there is no listing command).
[[nodiscard]] std::vector<std::int64_t> findListeners(std::string_view listing, std::uint16_t port);

// The executable file of a running process (UTF-8), empty when it can not be found out.
[[nodiscard]] std::string executablePath(std::int64_t pid);

// Whether a running process was started from this very file (UTF-8 path), however either path is
// spelled (case, links, short names). false when either can not be found out: a process that can
// not be shown to be ours is never ours to end.
[[nodiscard]] bool runsExecutable(std::int64_t pid, const std::string& executable);

// The command that ends a process by force; its exit code is 0 when the process was ended.
[[nodiscard]] Command terminateCommand(std::int64_t pid);

// What tells a running process apart from every other process that had or will have its id: when
// it started (and, on Linux, in which boot). Empty when no such process runs or it can not be read.
[[nodiscard]] std::string processIdentity(std::int64_t pid);

enum class EndResult {
    Ended,
    // No process with that id, or another process than the one with that identity.
    NotRunning,
    // It runs, but can not be ended (another user's, say).
    Failed,
};
// Ends the process by force if it still is the one with this identity. Its id can not pass to
// another process between the check and the end (the process is held by a handle meanwhile).
[[nodiscard]] EndResult endProcess(std::int64_t pid, const std::string& identity);

// The core must not outlive the client. Where the system does that from inside the new process
// (Linux), prepareCoreChild runs in it before the core executes; where it does that from outside
// (Windows job objects), bindCoreToClient runs once the core started. Each does nothing elsewhere.
void prepareCoreChild(std::int64_t clientPid);
void bindCoreToClient(std::int64_t corePid);

} // namespace core_platform
