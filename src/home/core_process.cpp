#include "home/core_process.h"

#include "app/app_paths.h"
#include "app/log.h"
#include "home/core_config.h"
#include "platform/core_platform.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Each core start is numbered. A placeholder due from an older start must not overwrite the
// configuration that a newer connect has just written for its own core; the newer start scrubs
// the file with its own placeholder.
quint64 latestStart = 0;

void schedulePlaceholder(int delayMs, quint64 startNumber) {
    // Not bound to the run or the page: the user id must leave the disk in any case.
    QTimer::singleShot(delayMs, [startNumber] {
        if (startNumber != latestStart)
            return;
        core_config::loadNewJsonData(core_config::kPlaceholderTemplate, core_config::kPlaceholderValue);
    });
}
} // namespace

void CoreProcess::start(const Timing& timing, const QObject* watcher, std::function<void()> ended) {
    const QString program = AppPaths::join(
        {QStringLiteral("connect"), QString::fromStdString(core_platform::coreExecutableName())});
    logLine(QStringLiteral("启动exe文件中111====================================================>>>>"));
    auto* run = new CoreProcess(program, timing);
    // Owned by the application, so a run still going when the program ends is ended with it.
    run->setParent(QCoreApplication::instance());
    run->m_startNumber = ++latestStart;
    run->m_watcher = watcher;
    run->m_ended = std::move(ended);
    QTimer::singleShot(timing.startDelayMs, run, &CoreProcess::launch);
}

CoreProcess::CoreProcess(const QString& program, const Timing& timing)
    : m_program(program), m_timing(timing) {
    connect(&m_process, &QProcess::started, this, &CoreProcess::onStarted);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { drain(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { drain(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode) { onFinished(exitCode); });
    connect(&m_process, &QProcess::errorOccurred, this, &CoreProcess::onError);
}

void CoreProcess::launch() {
#ifdef Q_OS_UNIX
    m_process.setChildProcessModifier(
        [clientPid = QCoreApplication::applicationPid()] { core_platform::prepareCoreChild(clientPid); });
#endif
    // No working directory or environment of its own: the core finds config.json beside itself.
    m_process.start(m_program, {QStringLiteral("run")});
}

void CoreProcess::onStarted() {
    core_platform::bindCoreToClient(m_process.processId());
    logLine(QStringLiteral("启动exe文件中====================================================>>>>"));
    schedulePlaceholder(m_timing.placeholderDelayMs, m_startNumber);
}

void CoreProcess::drain(QProcess::ProcessChannel channel) {
    m_process.setReadChannel(channel);
    // Read everything, always: a full pipe would stall the core.
    const QByteArray bytes = m_process.readAll();
    if (m_failed)
        return;
    QStringDecoder& decoder = channel == QProcess::StandardOutput ? m_outputDecoder : m_errorDecoder;
    // The text itself is of no use; decoding only checks it.
    static_cast<void>(QString(decoder.decode(bytes)));
    if (decoder.hasError())
        fail(channel == QProcess::StandardOutput ? QStringLiteral("standard output is not valid UTF-8")
                                                 : QStringLiteral("standard error is not valid UTF-8"));
}

void CoreProcess::onFinished(int exitCode) {
    drain(QProcess::StandardOutput);
    drain(QProcess::StandardError);
    if (!m_failed)
        logLine(QStringLiteral("===============》》》Process exited with code ") + QString::number(exitCode));
    end();
}

void CoreProcess::onError(QProcess::ProcessError error) {
    switch (error) {
    case QProcess::FailedToStart:
        fail(m_process.errorString());
        // The live configuration must not stay on disk just because the core never ran.
        schedulePlaceholder(m_timing.placeholderDelayMs, m_startNumber);
        end();
        return;
    case QProcess::Crashed:
        // Ended by force on disconnect: finished() reports it.
        return;
    default:
        fail(m_process.errorString());
        return;
    }
}

void CoreProcess::fail(const QString& reason) {
    if (m_failed)
        return;
    m_failed = true;
    logLine(QStringLiteral("Error executing process: ") + reason);
}

void CoreProcess::end() {
    if (m_ended && m_watcher)
        m_ended();
    deleteLater();
}
