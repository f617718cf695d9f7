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

// The core must not outlive the client. Where the system does that from inside the new process
// (Linux), prepareCoreChild runs in it before the core executes; where it does that from outside
// (Windows job objects), bindCoreToClient runs once the core started. Each does nothing elsewhere.
void prepareCoreChild(std::int64_t clientPid);
void bindCoreToClient(std::int64_t corePid);

} // namespace core_platform
