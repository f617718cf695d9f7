/*
 * Gathers each log line into a list while the object lives: the constructor installs a sink, the
 * destructor removes it, and tests search the lines by substring.
 */
#pragma once

#include "shell/log.h"

#include <QStringList>

// Collects the client's log lines while it lives.
class LogCapture {
public:
    LogCapture() {
        setLogSink([this](const QString& line) { m_lines.append(line); });
    }
    ~LogCapture() { setLogSink(nullptr); }
    // Not copyable, since the installed sink captures this object's address.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    [[nodiscard]] bool contains(const QString& text) const {
        for (const QString& line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
