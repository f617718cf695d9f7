#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Argon2id password hashes (libsodium's "interactive" cost). Each hash takes 64 MiB for a moment,
// so only a few run at once however many requests arrive together.
class PasswordHasher {
public:
    PasswordHasher() = default;
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // The encoded hash ("$argon2id$..."), salt and cost included.
    [[nodiscard]] std::string hash(std::string_view password);
    [[nodiscard]] bool verify(std::string_view encodedHash, std::string_view password);

    // Argon2id computations so far, hashes and checks alike: the work requests cost.
    [[nodiscard]] std::uint64_t computations() const { return m_computations; }

private:
    std::counting_semaphore<2> m_slots{2};
    std::atomic<std::uint64_t> m_computations{0};
};

} // namespace nimbrel::server
