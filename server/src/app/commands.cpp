/*
 * Carries out the parsed command. runCommand picks a handler by name and falls back to serve. Each
 * handler builds its own AccountServer from the settings and works through it. Those that reach
 * storage directly hold the storage lock for the span of that access. The return value is 0 on
 * success, 1 when the named account or line is missing or a file cannot be written, and 2 when
 * set-line's arguments are malformed.
 */
#include "app/commands.h"

#include "core/private_files.h"
#include "http/account_http_server.h"
#include "lines/line_server_config.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace nimbrel::server {

namespace {

int serve(const CommandLine& commandLine, const Log& log) {
    // SIGINT and SIGTERM go to one waiting thread, which stops the server; handlers stay out of it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread is created, so threads started after this inherit the mask. The
    // signals then stay pending for sigwait instead of taking their default action on the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    AccountServer server(commandLine.settings, systemClock(), log);
    AccountHttpServer http(server);
    const int port = http.bind(commandLine.settings.bindAddress, commandLine.settings.port);
    // Handles one signal only: sigwait takes the first SIGINT or SIGTERM, and the thread logs it
    // and calls http.stop() from this thread.
    std::thread([&http, &log, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        log.line("stopping");
        http.stop();
    }).detach();
    log.line("data in " + commandLine.settings.dataDir.string());
    std::int64_t twins = 0;
    {
        // Held only for the count, in its own scope, so it is released before http.run() starts
        // answering requests.
        const auto lock = server.storage().lock();
        twins = server.storage().accounts().countCaseTwins();
    }
    if (twins > 0) {
        log.line(std::to_string(twins) + " pair(s) of accounts differ only in letter case; logins in "
                                         "another spelling reach the older one");
    }
    log.line("listening on http://" + commandLine.settings.bindAddress + ":" + std::to_string(port));
    http.run();
    return 0;
}

int addUser(const CommandLine& commandLine, const Log& log) {
    AccountServer server(commandLine.settings, systemClock(), log);
    const std::string& email = commandLine.arguments[0];
    server.accounts().putAccount(email, commandLine.arguments[1], commandLine.deviceId,
                                 std::chrono::days{commandLine.days});
    log.line("account " + email + " ready for " + std::to_string(commandLine.days) + " day(s)");
    return 0;
}

int kick(const CommandLine& commandLine, const Log& log) {
    AccountServer server(commandLine.settings, systemClock(), log);
    if (!server.accounts().kick(commandLine.arguments[0])) {
        log.line("no account " + commandLine.arguments[0]);
        return 1;
    }
    return 0;
}

int setLine(const CommandLine& commandLine, const Log& log) {
    const std::string& idText = commandLine.arguments[0];
    const std::string& host = commandLine.arguments[1];
    const std::string& portText = commandLine.arguments[2];
    std::int64_t id = 0;
    int port = 0;
    // from_chars must consume the whole text, so an empty or partly numeric id or port, such as
    // "18301x", fails. The host must be non-empty and free of whitespace.
    const bool idOk = std::from_chars(idText.data(), idText.data() + idText.size(), id).ptr ==
                      idText.data() + idText.size();
    const bool portOk = std::from_chars(portText.data(), portText.data() + portText.size(), port).ptr ==
                        portText.data() + portText.size();
    if (!idOk || !portOk || port < 1 || port > 65535 || host.empty() ||
        host.find_first_of(" \t\r\n") != std::string::npos) {
        log.line("set-line needs ID HOST PORT, e.g. set-line 1 127.0.0.1 18301");
        return 2;
    }
    AccountServer server(commandLine.settings, systemClock(), log);
    const auto lock = server.storage().lock();
    // False means the id names no stored line; nothing is created for it.
    if (!server.storage().lines().setEndpoint(id, host, port)) {
        log.line("no line " + idText);
        return 1;
    }
    log.line("line " + idText + " now at " + host + ":" + portText);
    return 0;
}

int writeLineConfigs(const CommandLine& commandLine, const Log& log) {
    AccountServer server(commandLine.settings, systemClock(), log);
    const std::filesystem::path folder = commandLine.arguments[0];
    // The operator's folder: made private when new, else left as it is; the files are private anyway.
    ensureDirectory(folder);
    const auto lock = server.storage().lock();
    // Each line gets line-ID.json in the folder. A write failure stops at that line and returns 1,
    // leaving the files already written in place.
    for (const Line& line : server.storage().lines().all()) {
        const std::filesystem::path file = folder / ("line-" + std::to_string(line.id) + ".json");
        // It holds the line's user id. A file an older server left readable is replaced, not rewritten.
        try {
            writePrivateFile(file, lineServerConfig(line).dump(2) + '\n');
        } catch (const std::runtime_error&) {
            log.line("cannot write " + file.string());
            return 1;
        }
        // Tab-separated for scripts: id, address, port, file.
        std::cout << line.id << '\t' << line.address << '\t' << line.port << '\t' << file.string()
                  << std::endl;
    }
    return 0;
}

} // namespace

int runCommand(const CommandLine& commandLine, const Log& log) {
    if (commandLine.command == "help") {
        std::cout << usageText();
        return 0;
    }
    if (commandLine.command == "add-user") {
        return addUser(commandLine, log);
    }
    if (commandLine.command == "kick") {
        return kick(commandLine, log);
    }
    if (commandLine.command == "set-line") {
        return setLine(commandLine, log);
    }
    if (commandLine.command == "line-configs") {
        return writeLineConfigs(commandLine, log);
    }
    // Any name not matched above reaches serve; parseCommandLine has already limited names to the
    // known commands.
    return serve(commandLine, log);
}

} // namespace nimbrel::server
