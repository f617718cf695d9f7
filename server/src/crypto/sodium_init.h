#pragma once

namespace nimbrel::server {

// Initialises libsodium once per process; throws when the library cannot start.
void ensureSodium();

} // namespace nimbrel::server
