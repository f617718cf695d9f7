#pragma once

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

private:
    std::counting_semaphore<2> m_slots{2};
};

} // namespace nimbrel::server
