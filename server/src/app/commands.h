#pragma once

#include "app/command_line.h"
#include "core/log.h"

namespace nimbrel::server {

// Runs one parsed command; returns the process exit code.
[[nodiscard]] int runCommand(const CommandLine& commandLine, const Log& log);

} // namespace nimbrel::server
