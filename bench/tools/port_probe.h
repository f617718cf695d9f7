#pragma once

#include <cstdint>

// Whether something accepts TCP connections on 127.0.0.1:port right now. A loopback connect
// succeeds or is refused at once, so this never waits.
[[nodiscard]] bool acceptsConnections(std::uint16_t port);
