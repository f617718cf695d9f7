#pragma once

#include <chrono>
#include <functional>

namespace nimbrel::server {

using Seconds = std::chrono::sys_seconds;

// The server reads the time only through this, so tests can move it.
using Clock = std::function<Seconds()>;

[[nodiscard]] inline Clock systemClock() {
    return [] {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    };
}

} // namespace nimbrel::server
