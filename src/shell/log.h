#pragma once

#include <QString>

#include <functional>

// Diagnostic lines on standard output: plain text, no levels, no time stamps.
void logLine(const QString& line);

// Tests observe the log through a sink; nullptr restores standard output.
using LogSink = std::function<void(const QString&)>;
void setLogSink(LogSink sink);
