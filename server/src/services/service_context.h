#pragma once

#include "core/clock.h"
#include "core/log.h"
#include "core/settings.h"
#include "crypto/password_hasher.h"
#include "storage/storage.h"

namespace nimbrel::server {

// What every service reads and writes; owned by AccountServer.
struct ServiceContext {
    const ServerSettings& settings;
    const Clock& clock;
    const Log& log;
    Storage& storage;
    PasswordHasher& hasher;
};

} // namespace nimbrel::server
