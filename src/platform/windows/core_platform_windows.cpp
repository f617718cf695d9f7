#include "platform/core_platform.h"

#include "platform/port_owner_parse.h"

#include <windows.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

namespace core_platform {
namespace {

std::string toUtf8(const wchar_t* text, DWORD length) {
    if (length == 0)
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring fromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        result.data(), size);
    return result;
}

// A process id as Win32 takes it. Larger numbers would be cut to the id of another process.
bool fitsProcessId(std::int64_t pid) {
    return pid > 0 && pid <= std::numeric_limits<DWORD>::max();
}

std::wstring imagePath(std::int64_t pid) {
    if (!fitsProcessId(pid))
        return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return {};
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    const BOOL found = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    return found ? std::wstring(path, length) : std::wstring();
}

struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The volume and the file's number on it: the same for every spelling of one file's path.
std::optional<FileIdentity> identityOf(const std::wstring& path) {
    if (path.empty())
        return std::nullopt;
    // No access rights asked: a running executable can still be opened this way.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL read = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!read)
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

// When the process was created, as a number; nothing when it has ended already.
std::optional<std::uint64_t> creationTime(HANDLE process) {
    DWORD exitCode = 0;
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetExitCodeProcess(process, &exitCode) || exitCode != STILL_ACTIVE ||
        !GetProcessTimes(process, &created, &exited, &kernel, &user))
        return std::nullopt;
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

} // namespace

std::string coreExecutableName() {
    return "ray.exe";
}

std::vector<std::string> coreArguments(const std::string& configPath) {
    // The V2Ray 5 command line, which the bundled ray.exe takes.
    return {"run", "-c", configPath};
}

std::optional<Command> listingCommand() {
    return Command{"netstat", {"-ano"}};
}

std::vector<std::int64_t> findListeners(std::string_view listing, std::uint16_t port) {
    return port_owner_parse::findNetstatListeners(listing, port);
}

std::string executablePath(std::int64_t pid) {
    const std::wstring path = imagePath(pid);
    return toUtf8(path.data(), static_cast<DWORD>(path.size()));
}

bool runsExecutable(std::int64_t pid, const std::string& executable) {
    const auto running = identityOf(imagePath(pid));
    return running && running == identityOf(fromUtf8(executable));
}

Command terminateCommand(std::int64_t pid) {
    return {"taskkill", {"/F", "/PID", std::to_string(pid)}};
}

std::string processIdentity(std::int64_t pid) {
    if (!fitsProcessId(pid))
        return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return {};
    const auto created = creationTime(process);
    CloseHandle(process);
    return created ? std::to_string(*created) : std::string();
}

EndResult endProcess(std::int64_t pid, const std::string& identity) {
    if (!fitsProcessId(pid) || identity.empty())
        return EndResult::NotRunning;
    // The handle holds this very process: its id can not pass to another while it is open.
    HANDLE process =
        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER ? EndResult::NotRunning : EndResult::Failed;
    EndResult result = EndResult::NotRunning;
    const auto created = creationTime(process);
    if (created && std::to_string(*created) == identity)
        result = TerminateProcess(process, 1) ? EndResult::Ended : EndResult::Failed;
    CloseHandle(process);
    return result;
}

void prepareCoreChild(std::int64_t /*clientPid*/) {
}

void bindCoreToClient(std::int64_t corePid) {
    if (!fitsProcessId(corePid))
        return;
    // One job for every core of this run. Its handle is never closed by us and is not inherited:
    // the system closes it when the client ends, however it ends, and the job then ends the core.
    static HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (created == nullptr)
            return created;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            CloseHandle(created);
            return HANDLE(nullptr);
        }
        return created;
    }();
    if (job == nullptr)
        return;
    HANDLE core = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(corePid));
    if (core == nullptr)
        return;
    AssignProcessToJobObject(job, core);
    CloseHandle(core);
}

} // namespace core_platform
