#include "home/core_platform.h"

#include "home/port_owner_parse.h"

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

} // namespace core_platform
