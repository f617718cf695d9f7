#pragma once

#include "connection/connection.h"

// The connection in its connected state with no core behind it: the core's start is an hour away.
// For tests of what other pages do while connected. No configuration is written.
inline void connectWithoutCore(Connection& connection) {
    connection.setStartDelayMs(3'600'000);
    connection.connect(LineCredentials{QStringLiteral("0-1"), std::nullopt});
}
