#pragma once

#include "storage/line_store.h"

#include <vector>

namespace nimbrel::server {

// First port of the seeded line servers on 127.0.0.1; line N listens on kFirstLinePort + N - 1
// until an operator points it elsewhere (set-line).
inline constexpr int kFirstLinePort = 18301;

// The inventory a new data file starts with, each line with a fresh VMess user id.
[[nodiscard]] std::vector<Line> seedLines();

} // namespace nimbrel::server
