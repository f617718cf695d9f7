#include "home/connection_ops.h"

#include "app/app_paths.h"
#include "app/app_services.h"
#include "app/log.h"
#include "home/core_platform.h"
#include "platform/system_proxy.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <optional>

namespace {
const QString kProxyHost = QStringLiteral("127.0.0.1");
constexpr quint16 kCorePort = 10809;

using CommandDone = std::function<void(std::optional<int> exitCode, const QByteArray& output)>;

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

void endListener(const QByteArray& listing) {
    const auto pid =
        core_platform::findListener(std::string_view(listing.constData(), listing.size()), kCorePort);
    if (!pid)
        return;
    if (!isBundledCore(*pid)) {
        logLine(QStringLiteral("Port %1 belongs to another program; it is left running.").arg(kCorePort));
        return;
    }
    runCommand(core_platform::terminateCommand(*pid), [](std::optional<int> exitCode, const QByteArray&) {
        logLine(QStringLiteral("Process terminated with result: ") +
                (exitCode ? QString::number(*exitCode) : QStringLiteral("not run")));
    });
}
} // namespace

void killPort() {
    if (const auto listing = core_platform::listingCommand()) {
        runCommand(*listing, [](std::optional<int> exitCode, const QByteArray& output) {
            if (exitCode)
                endListener(output);
        });
        return;
    }
    // The system is read directly; still after the caller went on, like the command.
    QTimer::singleShot(0, [] { endListener(QByteArray()); });
}

void startProxy() {
    AppServices::systemProxy().setHttpProxy(kProxyHost, kCorePort);
}

void stopProxy() {
    AppServices::systemProxy().clear();
}
