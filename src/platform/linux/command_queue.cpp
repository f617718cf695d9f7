#include "platform/linux/command_queue.h"

#include "app/log.h"

#include <QProcess>

CommandQueue::CommandQueue(QObject* parent) : QObject(parent) {
}

void CommandQueue::append(const Command& command) {
    m_waiting.push_back(command);
    if (m_running == nullptr)
        startNext();
}

void CommandQueue::startNext() {
    if (m_waiting.empty())
        return;
    const Command command = m_waiting.front();
    m_waiting.pop_front();
    m_running = new QProcess(this);
    m_running->setProgram(command.program);
    m_running->setArguments(command.arguments);
    // The output is of no use; nothing may pile up in a pipe either.
    m_running->setStandardOutputFile(QProcess::nullDevice());
    m_running->setStandardErrorFile(QProcess::nullDevice());
    QProcess* process = m_running;
    connect(process, &QProcess::finished, this,
            [this, program = command.program](int code, QProcess::ExitStatus status) {
                if (status != QProcess::NormalExit || code != 0)
                    finishCurrent(program + QStringLiteral(" ended with code ") + QString::number(code));
                else
                    finishCurrent(QString());
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && m_running == process)
            finishCurrent(process->program() + QStringLiteral(" could not be started: ") +
                          process->errorString());
    });
    process->start();
}

void CommandQueue::finishCurrent(const QString& failure) {
    if (!failure.isEmpty())
        logLine(QStringLiteral("System proxy change failed: ") + failure);
    m_running->deleteLater();
    m_running = nullptr;
    startNext();
}
