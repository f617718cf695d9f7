#pragma once

#include <sys/types.h>

#include <optional>

// Figures of a running process from /proc.

// VmRSS in KiB; nullopt when the process is gone.
[[nodiscard]] std::optional<long> residentKib(pid_t pid);
// User plus system CPU time of all its threads, in seconds; nullopt when the process is gone.
[[nodiscard]] std::optional<double> cpuSeconds(pid_t pid);
