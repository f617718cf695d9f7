#include "connection/core_port.h"

#include "platform/core_platform.h"
#include "shell/app_paths.h"
#include "shell/log.h"

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace core_port {
namespace {
const QString kHost = QStringLiteral("127.0.0.1");
constexpr quint16 kPort = 10809;

using CommandDone = std::function<void(std::optional<int> exitCode, const QByteArray& output)>;
using ListenersFound = std::function<void(const std::vector<std::int64_t>& pids)>;

// Runs a command without blocking. done gets its exit code and standard output, or no code when the
// command could not be run or crashed.
void runCommand(const core_platform::Command& command, CommandDone done) {
    auto* process = new QProcess();
    process->setProgram(QString::fromStdString(command.program));
    QStringList arguments;
    for (const std::string& argument : command.arguments)
        arguments.append(QString::fromStdString(argument));
    process->setArguments(arguments);
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process, [process, done](int exitCode, QProcess::ExitStatus status) {
            const QByteArray output = process->readAllStandardOutput();
            process->deleteLater();
            done(status == QProcess::NormalExit ? std::optional<int>(exitCode) : std::nullopt, output);
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         logLine(QStringLiteral("Could not run ") + process->program() +
                                 QStringLiteral(": ") + process->errorString());
                         process->deleteLater();
                         done(std::nullopt, QByteArray());
                     });
    process->start();
}

bool isBundledCore(std::int64_t pid) {
    const QString core = AppPaths::join(
        {QStringLiteral("connect"), QString::fromStdString(core_platform::coreExecutableName())});
    return core_platform::runsExecutable(pid, core.toStdString());
}

// The processes listening on the port on any local address, as far as this user can see. None
// when the listing command can not be run.
void findListeners(ListenersFound done) {
    const auto parse = [done](const QByteArray& listing) {
        done(core_platform::findListeners(std::string_view(listing.constData(), listing.size()), kPort));
    };
    if (const auto listing = core_platform::listingCommand()) {
        runCommand(*listing, [parse, done](std::optional<int> exitCode, const QByteArray& output) {
            if (exitCode)
                parse(output);
            else
                done({});
        });
        return;
    }
    // The system is read directly; still after the caller went on, like the command.
    QTimer::singleShot(0, [parse] { parse(QByteArray()); });
}

// Whether anything listens on the address, also a process of another user.
bool addressTaken() {
    QTcpServer probe;
    return !probe.listen(QHostAddress(kHost), kPort);
}
} // namespace

QString host() {
    return kHost;
}

quint16 number() {
    return kPort;
}

void killPort(std::function<bool(qint64 pid)> spare, std::function<void(bool coreEnded)> done) {
    findListeners([spare = std::move(spare), done = std::move(done)](const std::vector<std::int64_t>& pids) {
        // Another program may listen on the same port at another local address (::1, say): our
        // core is looked for among all of them.
        std::vector<std::int64_t> cores;
        for (const std::int64_t pid : pids) {
            if (spare && spare(pid))
                continue;
            if (isBundledCore(pid))
                cores.push_back(pid);
            else
                logLine(QStringLiteral("Port %1 belongs to another program; it is left running.").arg(kPort));
        }
        auto remaining = std::make_shared<std::size_t>(cores.size());
        auto anyEnded = std::make_shared<bool>(false);
        const auto report = [done, remaining, anyEnded](bool ended) {
            *anyEnded = *anyEnded || ended;
            if (*remaining > 0 && --*remaining > 0)
                return;
            if (done)
                done(*anyEnded);
        };
        if (cores.empty()) {
            report(false);
            return;
        }
        for (const std::int64_t pid : cores)
            terminate(pid, report);
    });
}

void terminate(qint64 pid, std::function<void(bool ended)> done) {
    if (pid <= 0) {
        done(false);
        return;
    }
    runCommand(core_platform::terminateCommand(pid),
               [done = std::move(done)](std::optional<int> exitCode, const QByteArray&) {
                   logLine(QStringLiteral("Process terminated with result: ") +
                           (exitCode ? QString::number(*exitCode) : QStringLiteral("not run")));
                   done(exitCode == 0);
               });
}

void findHolder(std::function<void(Holder)> done) {
    findListeners([done = std::move(done)](const std::vector<std::int64_t>& pids) {
        if (!pids.empty()) {
            const bool allOurs = std::all_of(pids.begin(), pids.end(), isBundledCore);
            done(allOurs ? Holder::OurCore : Holder::AnotherProgram);
        }
        // A listing command sees every process; reading /proc misses other users' ones.
        else if (!core_platform::listingCommand() && addressTaken())
            done(Holder::AnotherProgram);
        else
            done(Holder::Nobody);
    });
}

} // namespace core_port
