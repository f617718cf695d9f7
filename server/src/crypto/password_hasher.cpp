/*
 * Runs libsodium Argon2id hashing and checking behind a two-slot semaphore: SlotGuard takes a slot
 * for one computation's scope and gives it back on exit, exceptions included, so a third caller
 * blocks until one finishes.
 */
#include "crypto/password_hasher.h"

#include "crypto/sodium_init.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace nimbrel::server {

namespace {

class SlotGuard {
public:
    explicit SlotGuard(std::counting_semaphore<2>& slots) : m_slots(slots) { m_slots.acquire(); }
    ~SlotGuard() { m_slots.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<2>& m_slots;
};

} // namespace

std::string PasswordHasher::hash(std::string_view password) {
    ensureSodium();
    std::array<char, crypto_pwhash_STRBYTES> encoded{};
    const SlotGuard slot(m_slots);
    // Counted only once a slot is held, so the number reflects computations started.
    ++m_computations;
    if (crypto_pwhash_str_alg(encoded.data(), password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return std::string(encoded.data());
}

bool PasswordHasher::verify(std::string_view encodedHash, std::string_view password) {
    ensureSodium();
    // crypto_pwhash_str_verify reads a NUL-terminated string, which a string_view need not be.
    const std::string terminated(encodedHash);
    const SlotGuard slot(m_slots);
    ++m_computations;
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

} // namespace nimbrel::server
