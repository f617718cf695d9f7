#pragma once

#include "storage/line_store.h"

#include <nlohmann/json.hpp>

namespace nimbrel::server {

// The V2Ray configuration of the line server itself: VMess in on the line's address and port,
// accepting the line's user id, and straight out (freedom).
[[nodiscard]] nlohmann::ordered_json lineServerConfig(const Line& line);

} // namespace nimbrel::server
