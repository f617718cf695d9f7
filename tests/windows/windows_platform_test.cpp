// The Windows platform layer on the real Win32 API (Wine's, in the test command): the system proxy,
// the job object that ends the core with the client, finding and ending processes, netstat.
// It changes the current user's proxy settings, so it runs only in a throw-away Wine prefix
// (tests/windows/run-under-wine) unless told it is in a throw-away Windows account.
#include "platform/core_platform.h"
#include "platform/windows/wininet_proxy.h"
#include "support/netstat_recordings.h"

// winsock2.h before windows.h, which would pull in the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::wstring kCoreHost = L"127.0.0.1";
constexpr std::uint16_t kCorePort = 10809;
// The per-user key under HKEY_CURRENT_USER is read directly, so the tests see what WinINet really
// stored, not only what it reports back.
const wchar_t* const kInternetSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Bounds for what must happen, not measures of speed: a broken layer fails at these instead of hanging.
constexpr DWORD kEndsWithin = 30000;

// Counters shared by every test. A failed check is counted and printed but does not stop the run,
// and main's exit code depends only on failed.
int passed = 0;
int failed = 0;
// Set once in main before any test runs. Checks that Wine cannot pass are only relaxed when this
// is true.
bool underWine = false;

void check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL: %s\n", what.c_str());
}

// Where Wine answers otherwise than Windows: one line, and only what Wine can show is checked.
void wineDiffers(const char* what) {
    std::printf("wine differs: %s\n", what);
}

// Converts in two passes: the first call measures the UTF-8 size in bytes, the second fills a
// string of exactly that size. Empty input returns early rather than asking for a zero-length
// conversion.
std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // The length is passed explicitly, so no terminating null is counted and the result has no
    // trailing zero byte.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// Ordinal comparison with case ignored (the TRUE argument), so "C:\A" equals "c:\a". Nothing is
// normalised, so ".." or a different separator still makes paths differ.
bool samePathText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// 32768 wide characters is the longest extended-length path, so the buffer is never too short.
// resize trims it to the length the call reports, or to empty if the call fails and returns 0.
std::wstring ownPath() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// ---------------------------------------------------------------------------------------------------
// Registry and processes

std::optional<DWORD> registryNumber(const wchar_t* name) {
    // RRF_RT_REG_DWORD restricts the read to that type. A missing value or a value of another type
    // gives nullopt, which the tests treat as a failure wherever a number is expected.
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<std::wstring> registryText(const wchar_t* name) {
    // The first call passes no buffer and only learns the size in bytes, including the terminating
    // null. For "abc" that is 8 bytes, so 4 wide characters are reserved, and wcsnlen then trims
    // the result to 3.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, text.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// A snapshot of the three values the proxy tests care about. The defaulted == also compares
// absence, so equal snapshots prove that nothing was added, removed or changed.
struct RegistryProxy {
    std::optional<DWORD> enable;
    std::optional<std::wstring> server;
    std::optional<std::wstring> bypass;

    bool operator==(const RegistryProxy&) const = default;
};

RegistryProxy registryProxy() {
    return {registryNumber(L"ProxyEnable"), registryText(L"ProxyServer"), registryText(L"ProxyOverride")};
}

// The process handle is owned by whoever holds the Child and is closed only by endAndClose. pid is
// kept separately because the platform layer is called with ids, not handles.
struct Child {
    HANDLE process = nullptr;
    DWORD pid = 0;
};

// program may be empty: the first word of commandLine is then looked up like a typed command.
std::optional<Child> start(const std::wstring& program, std::wstring commandLine, HANDLE output = nullptr) {
    // With STARTF_USESTDHANDLES, standard output and standard error share the one pipe and
    // standard input is left empty. Handles are inherited only when an output is given, so that
    // its handle can reach the child.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION created{};
    // The command line is taken by value because CreateProcessW may write into that buffer.
    if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr, nullptr,
                        output != nullptr, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &created))
        return std::nullopt;
    // Only the process handle is used; the main thread's handle is closed at once.
    CloseHandle(created.hThread);
    return Child{created.hProcess, created.dwProcessId};
}

// True only when the process has ended within the bound; a timeout or a failed wait both give
// false. With 0 milliseconds it is a poll, which the tests use to show a process still runs.
bool endsWithin(const Child& child, DWORD milliseconds) {
    return WaitForSingleObject(child.process, milliseconds) == WAIT_OBJECT_0;
}

// Waits after TerminateProcess so the process is really gone before its handle closes. The handle
// is then nulled, so a second call on the same Child does nothing.
void endAndClose(Child& child) {
    if (child.process == nullptr)
        return;
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, kEndsWithin);
    CloseHandle(child.process);
    child.process = nullptr;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// The writing end is handed to a child, the reading end stays here.
std::optional<Pipe> childOutputPipe() {
    // The pipe is created inheritable so its writing end can pass to the child. The reading end's
    // inherit flag is then cleared, so only the writing end reaches the child.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inheritable, 0))
        return std::nullopt;
    SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

struct Finished {
    DWORD exitCode = 0;
    std::string output;
};

// Runs a command of the platform layer as the client does: the program looked up by name, the
// output read until the end.
std::optional<Finished> run(const core_platform::Command& command) {
    // Program and arguments are joined with single spaces and no quoting, and each byte is widened
    // on its own. Only ASCII text therefore survives intact, and an argument containing a space
    // would split in two.
    std::wstring commandLine = std::wstring(command.program.begin(), command.program.end());
    for (const std::string& argument : command.arguments)
        commandLine += L" " + std::wstring(argument.begin(), argument.end());
    auto pipe = childOutputPipe();
    if (!pipe)
        return std::nullopt;
    auto child = start({}, commandLine, pipe->write);
    // The parent's copy of the writing end is closed at once. Otherwise the pipe would never
    // report its end, and the read loop below would block after the child exits.
    CloseHandle(pipe->write);
    if (!child) {
        CloseHandle(pipe->read);
        return std::nullopt;
    }
    Finished finished;
    char buffer[4096];
    DWORD got = 0;
    // Reads until ReadFile fails (the broken pipe once every writer has gone) or returns zero
    // bytes.
    while (ReadFile(pipe->read, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        finished.output.append(buffer, got);
    CloseHandle(pipe->read);
    // The wait comes after the output has ended. On a timeout the exit code is still read, the
    // child is killed by endAndClose, and nullopt is returned.
    const bool ended = endsWithin(*child, kEndsWithin);
    GetExitCodeProcess(child->process, &finished.exitCode);
    endAndClose(*child);
    if (!ended)
        return std::nullopt;
    return finished;
}

// ---------------------------------------------------------------------------------------------------
// The system proxy

void checkAnnounced(const wininet_proxy::Change& change, const char* what) {
    // Static, so Wine's note is printed once across both set and clear. In that case the stored
    // values are still checked by the callers.
    static bool told = false;
    if (underWine && !change.announced) {
        if (!told)
            wineDiffers("INTERNET_OPTION_SETTINGS_CHANGED and _REFRESH answer FALSE, so no change counts as "
                        "told to running programs; what is stored is checked");
        told = true;
        return;
    }
    check(change.announced, std::string(what) + ": running programs are told");
}

// A round trip: set through the platform layer, read back through WinINet and the registry, then
// cleared. The later proxy tests start from the cleared state this leaves behind.
void setsReadsAndClearsTheProxy() {
    const auto set = wininet_proxy::setHttpProxy(kCoreHost, kCorePort);
    check(set.stored, "set: WinINet stores the proxy");
    checkAnnounced(set, "set");

    const auto setting = wininet_proxy::read();
    check(setting.has_value(), "set: the setting can be read");
    if (setting) {
        check(setting->manual, "set: InternetQueryOptionW shows a fixed proxy");
        check(setting->server == L"127.0.0.1:10809",
              "set: InternetQueryOptionW shows 127.0.0.1:10809, not " + utf8(setting->server));
        check(setting->address && setting->address->host == kCoreHost && setting->address->port == kCorePort,
              "set: the setting is read as the core's address");
        // The bypass check is skipped only when the read-back list is empty and the registry value
        // is absent. If either is present, the full comparison runs, even under Wine.
        if (underWine && setting->bypass.empty() && !registryText(L"ProxyOverride")) {
            wineDiffers("INTERNET_PER_CONN_PROXY_BYPASS is neither stored nor read back (Windows keeps it in "
                        "ProxyOverride); the bypass list is not checked");
        } else {
            check(setting->bypass == wininet_proxy::kBypassList,
                  "set: InternetQueryOptionW shows the bypass list, not " + utf8(setting->bypass));
            check(registryText(L"ProxyOverride") == std::wstring(wininet_proxy::kBypassList),
                  "set: registry ProxyOverride is the bypass list");
        }
    }
    // An absent registry value is nullopt, which compares unequal to 1, so a missing ProxyEnable
    // fails here.
    check(registryNumber(L"ProxyEnable") == 1u, "set: registry ProxyEnable is 1");
    check(registryText(L"ProxyServer") == L"127.0.0.1:10809", "set: registry ProxyServer is 127.0.0.1:10809");

    const auto cleared = wininet_proxy::clear();
    // After clear, only the enable flag is checked; ProxyServer may remain stored.
    check(cleared.stored, "clear: WinINet stores the change");
    checkAnnounced(cleared, "clear");
    const auto after = wininet_proxy::read();
    check(after && !after->manual, "clear: InternetQueryOptionW shows no fixed proxy");
    check(registryNumber(L"ProxyEnable") == 0u, "clear: registry ProxyEnable is 0");
}

// A setting as another program or the user writes it.
bool storeAsSomeoneElse(DWORD flags, const wchar_t* server) {
    // Local copies are needed because pszValue is a non-const pointer, and they must live until
    // InternetSetOptionW returns. The value-initialised list leaves pszConnection null, which
    // selects the LAN settings.
    std::wstring serverText = server;
    std::wstring bypass = L"*.example;<local>";
    INTERNET_PER_CONN_OPTIONW options[3]{};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = serverText.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.dwOptionCount = 3;
    list.pOptions = options;
    return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)) != FALSE;
}

// The start-up clean-up after a run that noted it set the proxy: the Windows setting is read, and
// cleared only while it still points at the core (ProxySetting::pointsAt on what read() gives).
bool startUpCleanUp() {
    // The same rule the client applies: clear only a manual proxy whose single address is exactly
    // the core's host and port. Returns false when nothing was cleared, and otherwise whether the
    // clear was stored.
    const auto setting = wininet_proxy::read();
    if (!setting || !setting->manual || !setting->address || setting->address->host != kCoreHost ||
        setting->address->port != kCorePort)
        return false;
    return wininet_proxy::clear().stored;
}

void leavesSomeoneElsesProxyAlone() {
    // DIRECT with PROXY marks a manual proxy in use. DIRECT alone keeps the server text but
    // switches the proxy off, which is the "switched off by the user" case.
    constexpr DWORD kFixed = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    struct Case {
        const char* name;
        DWORD flags;
        const wchar_t* server;
        bool ours;
    };
    // Only the last case is the client's own. 76345 is 65536 + 10809, so a port cut down to 16
    // bits would wrongly match the core. Because that last case is cleared, the proxy is off when
    // the loop ends.
    const Case cases[] = {
        {"another program's proxy", kFixed, L"127.0.0.1:8888", false},
        {"another host at the core's port", kFixed, L"127.0.0.2:10809", false},
        {"a proxy per protocol at the core's address", kFixed, L"http=127.0.0.1:10809;https=127.0.0.1:10809",
         false},
        {"a port whose low 16 bits are 10809", kFixed, L"127.0.0.1:76345", false},
        {"the core's address switched off by the user", PROXY_TYPE_DIRECT, L"127.0.0.1:10809", false},
        {"the proxy this client sets", kFixed, L"127.0.0.1:10809", true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("clean-up, ") + c.name;
        check(storeAsSomeoneElse(c.flags, c.server), name + ": stored");
        const auto seen = wininet_proxy::read();
        // Wine is skipped before the snapshot, so a case it cannot show is neither cleared nor
        // compared.
        if (underWine && seen && seen->server != c.server) {
            wineDiffers(
                "InternetQueryOptionW gives only the http= part of a per-protocol proxy list (Windows "
                "gives the list as stored); such a list is checked by the address reading below");
            continue;
        }
        // The snapshot is taken before the clean-up, so each left-alone case can prove the
        // registry is untouched.
        const RegistryProxy before = registryProxy();
        const bool cleared = startUpCleanUp();
        check(cleared == c.ours, name + (c.ours ? ": cleared" : ": left alone"));
        if (c.ours)
            check(registryNumber(L"ProxyEnable") == 0u, name + ": registry ProxyEnable is 0");
        else
            check(registryProxy() == before, name + ": registry unchanged");
    }
}

// A pure parsing table that touches no system state. It expects host:port with a plain decimal
// port from 1 to 65535, with no sign, leading zero, trailing space, protocol prefix or second
// entry, and an IPv6 host kept with its brackets.
void readsProxyAddresses() {
    struct Case {
        const wchar_t* server;
        const wchar_t* host; // nullptr: no single proxy address
        std::uint16_t port;
    };
    const Case cases[] = {
        {L"127.0.0.1:10809", L"127.0.0.1", 10809},
        {L"[::1]:10809", L"[::1]", 10809},
        {L"proxy.example:65535", L"proxy.example", 65535},
        {L"127.0.0.1", nullptr, 0},
        {L"127.0.0.1:", nullptr, 0},
        {L":10809", nullptr, 0},
        {L"127.0.0.1:0", nullptr, 0},
        {L"127.0.0.1:65536", nullptr, 0},
        {L"127.0.0.1:010809", nullptr, 0},
        {L"127.0.0.1:+10809", nullptr, 0},
        {L"127.0.0.1:10809 ", nullptr, 0},
        {L"http=127.0.0.1:10809", nullptr, 0},
        {L"127.0.0.1:10809;ftp=127.0.0.1:21", nullptr, 0},
        {L"", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto address = wininet_proxy::singleProxyAddress(c.server);
        // A case with no host passes only when no address comes back; otherwise both host and port
        // must match.
        const bool expected = c.host != nullptr;
        check(address.has_value() == expected &&
                  (!expected || (address->host == c.host && address->port == c.port)),
              "proxy address of \"" + utf8(c.server) + "\"");
    }
}

// ---------------------------------------------------------------------------------------------------
// Processes

// The helper role: starts a stand-in core, binds it to itself as the client does (or not), tells
// its id on standard output and waits to be killed.
int holdCore(bool bind) {
    auto core = start(ownPath(), L"core --stand-in-core");
    if (!core)
        return 2;
    if (bind)
        core_platform::bindCoreToClient(core->pid);
    // The flush matters because standard output to a pipe is buffered. Without it, the parent
    // would block reading a line that never arrives while this process sleeps.
    std::printf("%lu\n", static_cast<unsigned long>(core->pid));
    std::fflush(stdout);
    // Sleeps until the parent kills it; the return below is never reached in practice.
    Sleep(INFINITE);
    return 0;
}

// Reads one byte at a time up to the newline, so nothing past the line is consumed. A trailing
// "\r" is accepted, so "4242\r" gives 4242, while an empty line, from a pipe closed before any
// byte, gives nullopt.
std::optional<DWORD> readNumberLine(HANDLE pipe) {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(pipe, &c, 1, &got, nullptr) && got == 1 && c != '\n')
        line += c;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line.c_str(), &end, 10);
    if (line.empty() || (*end != '\0' && *end != '\r'))
        return std::nullopt;
    return static_cast<DWORD>(value);
}

void jobObjectEndsTheCoreWithTheClient() {
    // The bound case runs first, then the unbound control, which shows that the ending comes from
    // the binding and not from killing the client.
    for (const bool bind : {true, false}) {
        const std::string name = bind ? "job object" : "without the job object";
        auto pipe = childOutputPipe();
        // The client is this same executable in a helper role; "client" is only its argv[0].
        auto client =
            pipe ? start(ownPath(), bind ? L"client --hold-bound-core" : L"client --hold-core", pipe->write)
                 : std::nullopt;
        // Closing the parent's writing end lets readNumberLine see the end if the client dies
        // before printing an id.
        if (pipe)
            CloseHandle(pipe->write);
        check(client.has_value(), name + ": the client starts");
        if (!client) {
            if (pipe)
                CloseHandle(pipe->read);
            continue;
        }
        const auto corePid = readNumberLine(pipe->read);
        CloseHandle(pipe->read);
        check(corePid.has_value(), name + ": the client started the core");
        Child core;
        if (corePid) {
            core.pid = *corePid;
            // SYNCHRONIZE allows waiting on the core, and PROCESS_TERMINATE lets endAndClose kill
            // the unbound core, which would otherwise outlive the test.
            core.process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, *corePid);
        }
        check(core.process != nullptr, name + ": the core runs");

        // Killed, not asked: no code of the client runs any more.
        TerminateProcess(client->process, 9);
        check(endsWithin(*client, kEndsWithin), name + ": the client is killed");
        if (core.process != nullptr) {
            if (bind)
                check(endsWithin(core, kEndsWithin), "job object: the core ends when the client is killed");
            else
                // The control: the core outlives its client only because nothing binds them.
                check(!endsWithin(core, 1000), "without the job object: the core outlives the killed client");
        }
        // This kills the unbound core that was left running, and closes the already-ended bound
        // one.
        endAndClose(core);
        endAndClose(*client);
    }
}

// The same executable is copied twice under one file name in two folders. Both copies run, and
// only the one in "connect" may be recognised and ended.
void findsAndEndsOnlyTheCore() {
    // A folder with a space and Chinese letters in its name: paths go through UTF-8 and back.
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    const std::filesystem::path folder =
        std::filesystem::path(temp) / (L"nimbrel \u6d4b\u8bd5 " + std::to_wstring(GetCurrentProcessId()));
    const std::filesystem::path core = folder / L"connect" / L"ray.exe";
    // Another program with the same file name, as a second copy of the client would have.
    const std::filesystem::path other = folder / L"other" / L"ray.exe";
    std::error_code error;
    // Errors are ignored here; a folder that could not be made shows up as a failed copy below.
    // FALSE lets an existing file be overwritten.
    std::filesystem::create_directories(core.parent_path(), error);
    std::filesystem::create_directories(other.parent_path(), error);
    check(CopyFileW(ownPath().c_str(), core.c_str(), FALSE) &&
              CopyFileW(ownPath().c_str(), other.c_str(), FALSE),
          "processes: the stand-in executables are in place");

    // The exact path is passed as the program, so the intended copy runs rather than whatever the
    // name would find. argv[1] gives the role.
    auto ours = start(core.wstring(), L"ray.exe --stand-in-core");
    auto theirs = start(other.wstring(), L"ray.exe --stand-in-core");
    check(ours && theirs, "processes: both stand-ins start");
    if (ours && theirs) {
        const std::string corePath = utf8(core.wstring());
        const std::string found = core_platform::executablePath(ours->pid);
        // The found path is converted from UTF-8 and compared with case ignored, so the non-ASCII
        // folder name must survive the round trip.
        check(samePathText(std::filesystem::u8path(found).wstring(), core.wstring()),
              "processes: the executable path of the running core is " + corePath + ", not " + found);
        check(core_platform::runsExecutable(ours->pid, corePath), "processes: the core runs the core's file");
        // The file's own spelling in other letters and with a detour: still the same file.
        const std::wstring respelled = (folder / L"other" / L".." / L"CONNECT" / L"Ray.EXE").wstring();
        check(core_platform::runsExecutable(ours->pid, utf8(respelled)),
              "processes: the core's file is recognised however its path is spelled");
        check(!core_platform::runsExecutable(theirs->pid, corePath),
              "processes: a program of the same name elsewhere is not the core");
        check(!core_platform::runsExecutable(static_cast<std::int64_t>(GetCurrentProcessId()), corePath),
              "processes: the test itself is not the core");
        // 4294967296 + pid has the core's pid in its low 32 bits. The expected false shows the id
        // is not truncated to a DWORD.
        check(!core_platform::runsExecutable((std::int64_t{1} << 32) + ours->pid, corePath),
              "processes: an id beyond 32 bits is not cut down to the core's");
        check(!core_platform::runsExecutable(ours->pid, utf8((folder / L"connect" / L"gone.exe").wstring())),
              "processes: a missing file is nobody's");
        check(core_platform::executablePath(0).empty() && core_platform::executablePath(-5).empty(),
              "processes: ids that name no process have no path");

        // What disconnecting does with a listener it found: end it only when it runs the core.
        for (const Child* child : {&*ours, &*theirs}) {
            if (!core_platform::runsExecutable(child->pid, corePath))
                continue;
            const auto ended = run(core_platform::terminateCommand(child->pid));
            check(ended && ended->exitCode == 0, "processes: the end command reports success");
        }
        check(endsWithin(*ours, kEndsWithin), "processes: the core is ended");
        check(!endsWithin(*theirs, 0), "processes: the program that is not ours still runs");
    }
    if (ours)
        endAndClose(*ours);
    if (theirs)
        endAndClose(*theirs);
    // Removal comes after both processes have ended, since Windows keeps the file of a running
    // executable from being deleted.
    std::filesystem::remove_all(folder, error);
}

// A core of an earlier run is named by its id and its creation time: the same id with another
// start is another process, and only the very process noted is ended, through a handle that keeps
// its id from passing on meanwhile.
void tellsProcessesApartByTheirStart() {
    // Both processes run the same file, so only their ids and identities tell them apart.
    auto first = start(ownPath(), L"ray.exe --stand-in-core");
    auto second = start(ownPath(), L"ray.exe --stand-in-core");
    check(first && second, "identity: both stand-ins start");
    if (first && second) {
        const std::string identity = core_platform::processIdentity(first->pid);
        check(!identity.empty(), "identity: a running process has one");
        check(core_platform::processIdentity(first->pid) == identity, "identity: it stays the same");
        check(!core_platform::processIdentity(second->pid).empty(), "identity: the other process has one");
        check(core_platform::processIdentity(0).empty() && core_platform::processIdentity(-5).empty() &&
                  core_platform::processIdentity((std::int64_t{1} << 32) + first->pid).empty(),
              "identity: ids that name no process have none");

        // A note with text added to the real identity must not match, and the process must survive
        // it.
        check(core_platform::endProcess(first->pid, identity + "1") == core_platform::EndResult::NotRunning,
              "identity: the same id with another start is not ended");
        check(core_platform::endProcess(first->pid, "") == core_platform::EndResult::NotRunning,
              "identity: an empty note ends nothing");
        // After the two refused ends, a 300 ms poll shows the first process still runs.
        check(!endsWithin(*first, 300), "identity: the process not noted still runs");
        check(core_platform::endProcess(first->pid, identity) == core_platform::EndResult::Ended,
              "identity: the noted process is ended");
        check(endsWithin(*first, kEndsWithin), "identity: the noted process has ended");
        // Its handle is still open here, so its id is not taken by another process yet.
        check(core_platform::processIdentity(first->pid).empty(), "identity: an ended process has none");
        // The same note now matches nothing running, so it reports NotRunning instead of ending
        // anything.
        check(core_platform::endProcess(first->pid, identity) == core_platform::EndResult::NotRunning,
              "identity: an ended process is not ended again");
        check(!endsWithin(*second, 0), "identity: the other process still runs");
    }
    if (first)
        endAndClose(*first);
    if (second)
        endAndClose(*second);
}

// ---------------------------------------------------------------------------------------------------
// Who listens on a port

void findsListenersInNetstatOutput() {
    // The recorded Windows outputs are checked first, with the core's port. These checks hold
    // under Wine too.
    for (const auto& recording : netstat_recordings::all())
        check(core_platform::findListeners(recording.output, kCorePort) == recording.listenersOf10809,
              std::string("netstat recording: ") + recording.name);

    WSADATA winsock{};
    check(WSAStartup(MAKEWORD(2, 2), &winsock) == 0, "netstat: winsock starts");
    // Port 0 lets the system pick a free port; getsockname reads back which one was chosen.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    // Each step runs only if the previous one succeeded, so a failed socket is never bound.
    const bool listening = listener != INVALID_SOCKET &&
                           bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           listen(listener, 1) == 0 &&
                           getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    check(listening, "netstat: the test listens on a loopback port");
    const auto listing = core_platform::listingCommand();
    check(listing.has_value(), "netstat: there is a listing command");
    if (listening && listing) {
        const auto finished = run(*listing);
        check(finished && finished->exitCode == 0, "netstat: the listing command runs");
        // The port is converted to host order with ntohs before being handed to findListeners.
        const auto owners = finished ? core_platform::findListeners(finished->output, ntohs(address.sin_port))
                                     : std::vector<std::int64_t>{};
        // An empty result is tolerated only under Wine. On Windows exactly one owner, this
        // process, must be found.
        if (owners.empty() && underWine)
            wineDiffers(
                "netstat -ano lists no listening sockets; the recorded Windows outputs above stand in");
        else
            check(owners == std::vector<std::int64_t>{static_cast<std::int64_t>(GetCurrentProcessId())},
                  "netstat: the listener is found");
    }
    if (listener != INVALID_SOCKET)
        closesocket(listener);
    WSACleanup();
}

bool runningUnderWine() {
    // Only Wine's ntdll exports wine_get_version, so its presence marks a Wine run.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Helper roles are handled before the safety gate, since they never touch the proxy settings.
    const std::string role = argc >= 2 ? argv[1] : "";
    if (role == "--stand-in-core") {
        Sleep(INFINITE);
        return 0;
    }
    if (role == "--hold-core" || role == "--hold-bound-core")
        return holdCore(role == "--hold-bound-core");

    underWine = runningUnderWine();
    // Any value of the variable, even an empty one, opens the gate, because only its presence is
    // tested. Otherwise the run stops with 2 before changing anything.
    if (!underWine && std::getenv("NIMBREL_THROW_AWAY_ACCOUNT") == nullptr) {
        std::printf(
            "This test changes the user's proxy settings: run it under Wine (tests/windows/run-under-wine)\n"
            "or set NIMBREL_THROW_AWAY_ACCOUNT=1 in a throw-away Windows account.\n");
        return 2;
    }

    // The proxy tests run first and each leaves the proxy cleared. The process and netstat tests
    // do not depend on their order.
    setsReadsAndClearsTheProxy();
    leavesSomeoneElsesProxyAlone();
    readsProxyAddresses();
    jobObjectEndsTheCoreWithTheClient();
    findsAndEndsOnlyTheCore();
    tellsProcessesApartByTheirStart();
    findsListenersInNetstatOutput();

    std::printf("windows.platform: %d passed, %d failed\n", passed, failed);
    // Exit 0 only when no check failed.
    return failed == 0 ? 0 : 1;
}
