/*
 * Runs commands one at a time, in the order they were appended. append queues a command and starts
 * it if none is running. Each finish logs any failure, hands the output to the command's done
 * callback and starts the next command. A non-null m_running is what marks a command as in
 * progress.
 */
#include "platform/linux/command_queue.h"

#include "shell/log.h"

#include <QProcess>

CommandQueue::CommandQueue(QObject* parent) : QObject(parent) {
}

void CommandQueue::append(Command command) {
    m_waiting.push_back(std::move(command));
    if (m_running == nullptr)
        startNext();
}

void CommandQueue::startNext() {
    if (m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = new QProcess(this);
    m_running->setProgram(m_current.program);
    m_running->setArguments(m_current.arguments);
    // Nothing may pile up in a pipe: output nobody reads goes nowhere.
    if (!m_current.done)
        m_running->setStandardOutputFile(QProcess::nullDevice());
    m_running->setStandardErrorFile(QProcess::nullDevice());
    QProcess* process = m_running;
    connect(process, &QProcess::finished, this,
            [this, program = m_current.program](int code, QProcess::ExitStatus status) {
                // A crash or a nonzero exit code counts as a failure, and the message carries the
                // code.
                if (status != QProcess::NormalExit || code != 0)
                    finishCurrent(program + QStringLiteral(" ended with code ") + QString::number(code));
                else
                    finishCurrent(QString());
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only FailedToStart is handled here, since in that case finished is not emitted; the
        // pointer check ignores a process that is no longer current.
        if (error == QProcess::FailedToStart && m_running == process)
            finishCurrent(process->program() + QStringLiteral(" could not be started: ") +
                          process->errorString());
    });
    process->start();
}

void CommandQueue::finishCurrent(const QString& failure) {
    if (!failure.isEmpty())
        logLine(QStringLiteral("System proxy command failed: ") + failure);
    // Output is read only for a command with a callback, since the others had their standard
    // output discarded.
    const QByteArray output = m_current.done ? m_running->readAllStandardOutput() : QByteArray();
    const auto done = std::move(m_current.done);
    m_current = {};
    // deleteLater is used rather than delete because this runs inside the process's own signal.
    m_running->deleteLater();
    m_running = nullptr;
    // The next command starts first: done may append more.
    startNext();
    if (done)
        done(failure.isEmpty(), output);
}
