#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QProcess;

// Runs commands one after another without blocking: a later proxy change can never finish before
// an earlier one. A command that fails is logged and the queue goes on.
class CommandQueue : public QObject {
    Q_OBJECT

public:
    struct Command {
        QString program;
        QStringList arguments;
        // Runs once the command ended: whether it exited with code 0, and its standard output.
        std::function<void(bool succeeded, const QByteArray& output)> done;
    };

    explicit CommandQueue(QObject* parent = nullptr);

    void append(Command command);
    [[nodiscard]] bool isIdle() const { return m_running == nullptr && m_waiting.empty(); }

private:
    void startNext();
    void finishCurrent(const QString& failure);

    std::deque<Command> m_waiting;
    QProcess* m_running = nullptr;
    Command m_current;
};
