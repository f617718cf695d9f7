#include "connection/core_process.h"

#include "platform/core_platform.h"
#include "shell/log.h"

#include <QCoreApplication>

CoreProcess::CoreProcess(QObject* parent) : QObject(parent) {
    connect(&m_process, &QProcess::started, this, &CoreProcess::onStarted);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { drain(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { drain(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode) { onFinished(exitCode); });
    connect(&m_process, &QProcess::errorOccurred, this, &CoreProcess::onError);
}

CoreProcess::~CoreProcess() {
    // Nothing may reach the owner from here: it is being torn down.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void CoreProcess::start(const QString& program) {
#ifdef Q_OS_UNIX
    m_process.setChildProcessModifier(
        [clientPid = QCoreApplication::applicationPid()] { core_platform::prepareCoreChild(clientPid); });
#endif
    // No working directory or environment of its own: the core finds config.json beside itself.
    m_process.start(program, {QStringLiteral("run")});
}

void CoreProcess::kill() {
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void CoreProcess::onStarted() {
    m_started = true;
    core_platform::bindCoreToClient(m_process.processId());
    logLine(QStringLiteral("启动exe文件中====================================================>>>>"));
    emit started();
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
    m_over = true;
    emit ended();
}

void CoreProcess::onError(QProcess::ProcessError error) {
    switch (error) {
    case QProcess::FailedToStart:
        fail(m_process.errorString());
        m_over = true;
        // Never from inside start(): the owner is still busy starting this run.
        QMetaObject::invokeMethod(this, &CoreProcess::ended, Qt::QueuedConnection);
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
