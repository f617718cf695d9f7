#include "platform/core_platform.h"

#include "platform/port_owner_parse.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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

} // namespace

std::string coreExecutableName() {
    return "ray";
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
