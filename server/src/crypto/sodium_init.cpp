#include "crypto/sodium_init.h"

#include <sodium.h>

#include <stdexcept>

namespace nimbrel::server {

void ensureSodium() {
    // sodium_init is safe to call repeatedly and from several threads.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

} // namespace nimbrel::server
