#include "home/connection_ops.h"

#include "app/app_paths.h"
#include "app/app_services.h"
#include "app/log.h"
#include "home/proxy_journal.h"
#include "platform/core_platform.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <optional>

namespace {
const QString kProxyHost = QStringLiteral("127.0.0.1");
constexpr quint16 kCorePort = 10809;
// Counts proxy sets: a clear that finishes after a newer set must leave that set's journal.
quint64 proxySets = 0;
quint64 endRequests = 0;

using CommandDone = std::function<void(std::optional<int> exitCode, const QByteArray& output)>;
using ListenerFound = std::function<void(std::optional<std::int64_t> pid)>;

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
    const QString running =
        QFileInfo(QString::fromStdString(core_platform::executablePath(pid))).canonicalFilePath();
    const QString core =
        QFileInfo(AppPaths::join({QStringLiteral("connect"),
                                  QString::fromStdString(core_platform::coreExecutableName())}))
            .canonicalFilePath();
    return !running.isEmpty() && running == core;
}

// The process listening on the core's port, as far as this user can see. Nothing when the listing
// command can not be run.
void findCorePortListener(ListenerFound done) {
    const auto parse = [done](const QByteArray& listing) {
        done(core_platform::findListener(std::string_view(listing.constData(), listing.size()), kCorePort));
    };
    if (const auto listing = core_platform::listingCommand()) {
        runCommand(*listing, [parse, done](std::optional<int> exitCode, const QByteArray& output) {
            if (exitCode)
                parse(output);
            else
                done(std::nullopt);
        });
        return;
    }
    // The system is read directly; still after the caller went on, like the command.
    QTimer::singleShot(0, [parse] { parse(QByteArray()); });
}

// Whether anything listens on the core's address, also a process of another user.
bool coreAddressTaken() {
    QTcpServer probe;
    return !probe.listen(QHostAddress(kProxyHost), kCorePort);
}
} // namespace

void killPort(std::function<void(bool coreEnded)> done) {
    ++endRequests;
    findCorePortListener([done](std::optional<std::int64_t> pid) {
        const auto report = [done](bool ended) {
            if (done)
                done(ended);
        };
        if (!pid) {
            report(false);
            return;
        }
        if (!isBundledCore(*pid)) {
            logLine(QStringLiteral("Port %1 belongs to another program; it is left running.").arg(kCorePort));
            report(false);
            return;
        }
        runCommand(core_platform::terminateCommand(*pid),
                   [report](std::optional<int> exitCode, const QByteArray&) {
                       logLine(QStringLiteral("Process terminated with result: ") +
                               (exitCode ? QString::number(*exitCode) : QStringLiteral("not run")));
                       report(exitCode == 0);
                   });
    });
}

quint64 coreEndRequests() {
    return endRequests;
}

void checkCorePort(std::function<void(CorePort)> done) {
    findCorePortListener([done](std::optional<std::int64_t> pid) {
        if (pid)
            done(isBundledCore(*pid) ? CorePort::HeldByOurCore : CorePort::HeldByAnotherProgram);
        // A listing command sees every process; reading /proc misses other users' ones.
        else if (!core_platform::listingCommand() && coreAddressTaken())
            done(CorePort::HeldByAnotherProgram);
        else
            done(CorePort::Free);
    });
}

void startProxy() {
    ++proxySets;
    proxy_journal::record(kProxyHost, kCorePort);
    AppServices::systemProxy().setHttpProxy(kProxyHost, kCorePort);
}

void stopProxy(SystemProxy::ChangeDone done) {
    AppServices::systemProxy().clear([setsBefore = proxySets, done](bool cleared) {
        if (cleared && proxySets == setsBefore)
            proxy_journal::remove();
        if (done)
            done(cleared);
    });
}

QString coreProxyHost() {
    return kProxyHost;
}

quint16 coreProxyPort() {
    return kCorePort;
}
