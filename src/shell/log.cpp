/*
 * Sends each line to the test sink when one is set, instead of standard output; otherwise writes
 * it as UTF-8 with a newline and flushes at once.
 */
#include "shell/log.h"

#include <cstdio>

namespace {
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}
} // namespace

void logLine(const QString& line) {
    if (currentSink()) {
        currentSink()(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setLogSink(LogSink sink) {
    currentSink() = std::move(sink);
}
