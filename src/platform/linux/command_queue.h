#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class QProcess;

// Runs commands one after another without blocking: a later proxy change can never finish before
// an earlier one. A command that fails is logged and the queue goes on.
class CommandQueue : public QObject {
    Q_OBJECT

public:
    struct Command {
        QString program;
        QStringList arguments;
    };

    explicit CommandQueue(QObject* parent = nullptr);

    void append(const Command& command);
    [[nodiscard]] bool isIdle() const { return m_running == nullptr && m_waiting.empty(); }

private:
    void startNext();
    void finishCurrent(const QString& failure);

    std::deque<Command> m_waiting;
    QProcess* m_running = nullptr;
};
