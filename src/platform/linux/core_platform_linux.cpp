#include "platform/core_platform.h"

#include "platform/port_owner_parse.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace core_platform {
namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool ownsSocket(const std::filesystem::path& processDirectory, const std::vector<std::uint64_t>& inodes) {
    std::error_code error;
    // Other users' processes can not be read: they are not ours to end anyway.
    for (const auto& entry : std::filesystem::directory_iterator(processDirectory / "fd", error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (error)
            continue;
        const auto inode = port_owner_parse::socketInodeOfLink(target.native());
        if (inode && std::find(inodes.begin(), inodes.end(), *inode) != inodes.end())
            return true;
    }
    return false;
}

std::optional<std::int64_t> pidOfDirectory(const std::filesystem::path& directory) {
    const std::string name = directory.filename().native();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(name);
}

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks after the boot. The
// command name before it (field 2) is in parentheses and may itself hold spaces and parentheses.
// Empty for a process that has ended and waits to be reaped (field 3, its state, Z or X): it runs
// nothing any more and only keeps its id for a moment.
std::string startTimeOfStat(const std::string& stat) {
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    std::size_t at = nameEnd + 1;
    for (int field = 3; field <= 22; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return {};
        const std::size_t end = std::min(stat.find(' ', at), stat.size());
        const std::string value = stat.substr(at, end - at);
        if (field == 3 && (value == "Z" || value == "X"))
            return {};
        if (field == 22) {
            const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
            return digits ? value : std::string();
        }
        at = end;
    }
    return {};
}

std::string bootId() {
    std::string id = readWhole("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

bool sameIdentity(std::int64_t pid, const std::string& identity) {
    return !identity.empty() && processIdentity(pid) == identity;
}

} // namespace

std::string coreExecutableName() {
    return "ray";
}

std::vector<std::string> coreArguments(const std::string& configPath) {
    // Debian's V2Ray 4 takes its flags before anything else; it ignores a "run" after them.
    return {"-config", configPath};
}

std::optional<Command> listingCommand() {
    return std::nullopt;
}

std::vector<std::int64_t> findListeners(std::string_view /*listing*/, std::uint16_t port) {
    std::vector<std::uint64_t> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const auto found = port_owner_parse::findProcNetListenerInodes(readWhole(table), port);
        inodes.insert(inodes.end(), found.begin(), found.end());
    }
    std::vector<std::int64_t> owners;
    if (inodes.empty())
        return owners;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto pid = pidOfDirectory(entry.path());
        if (pid && ownsSocket(entry.path(), inodes))
            owners.push_back(*pid);
    }
    return owners;
}

std::string executablePath(std::int64_t pid) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : target.native();
}

bool runsExecutable(std::int64_t pid, const std::string& executable) {
    if (pid <= 0 || executable.empty())
        return false;
    // The link leads to the file the process runs, also when it was renamed or replaced since.
    std::error_code error;
    const bool same = std::filesystem::equivalent("/proc/" + std::to_string(pid) + "/exe", executable, error);
    return !error && same;
}

Command terminateCommand(std::int64_t pid) {
    return {"kill", {"-KILL", std::to_string(pid)}};
}

std::string processIdentity(std::int64_t pid) {
    if (pid <= 0)
        return {};
    // The boot as well: after a restart the same id may start at the same tick again.
    const std::string started = startTimeOfStat(readWhole("/proc/" + std::to_string(pid) + "/stat"));
    const std::string boot = bootId();
    return started.empty() || boot.empty() ? std::string() : boot + "/" + started;
}

EndResult endProcess(std::int64_t pid, const std::string& identity) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return EndResult::NotRunning;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    // The descriptor holds this very process: if it ends now and its id is taken by another, the
    // identity read below is the other's, and the signal could only reach the one held.
    const long handle = syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    if (handle >= 0) {
        const int descriptor = static_cast<int>(handle);
        EndResult result = EndResult::NotRunning;
        if (sameIdentity(pid, identity)) {
            if (syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0) == 0)
                result = EndResult::Ended;
            else if (errno != ESRCH)
                result = EndResult::Failed;
        }
        close(descriptor);
        return result;
    }
    if (errno == ESRCH)
        return EndResult::NotRunning;
    if (errno != ENOSYS)
        return EndResult::Failed;
#endif
    // A kernel without process descriptors: checked just before the signal.
    if (!sameIdentity(pid, identity))
        return EndResult::NotRunning;
    if (kill(static_cast<pid_t>(pid), SIGKILL) == 0)
        return EndResult::Ended;
    return errno == ESRCH ? EndResult::NotRunning : EndResult::Failed;
}

void prepareCoreChild(std::int64_t clientPid) {
#if defined(__linux__)
    // Only async-signal-safe calls here: this runs between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The client may have gone before the line above took effect.
    if (getppid() != static_cast<pid_t>(clientPid))
        _exit(1);
#else
    static_cast<void>(clientPid);
#endif
}

void bindCoreToClient(std::int64_t /*corePid*/) {
}

} // namespace core_platform
