#include "platform/core_platform.h"

#include "platform/port_owner_parse.h"

#include <windows.h>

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

} // namespace

std::string coreExecutableName() {
    return "ray.exe";
}

std::optional<Command> listingCommand() {
    return Command{"netstat", {"-ano"}};
}

std::optional<std::int64_t> findListener(std::string_view listing, std::uint16_t port) {
    return port_owner_parse::findNetstatListener(listing, port);
}

std::string executablePath(std::int64_t pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return {};
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    const BOOL found = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    return found ? toUtf8(path, length) : std::string();
}

Command terminateCommand(std::int64_t pid) {
    return {"taskkill", {"/F", "/PID", std::to_string(pid)}};
}

void prepareCoreChild(std::int64_t /*clientPid*/) {
}

void bindCoreToClient(std::int64_t corePid) {
    // One job for every core of this run. Its handle is never closed by us: the system closes it
    // when the client ends, however it ends, and the job then ends the core.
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
