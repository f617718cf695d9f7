#pragma once

#include "core/clock.h"
#include "storage/database.h"

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// The one sign-up code an address may hold, kept only as a digest.
struct PendingCode {
    std::string codeDigest;
    Seconds sentAt;
    Seconds expiresAt;
    int failedAttempts = 0;
};

class MailCodeStore {
public:
    explicit MailCodeStore(Database& database) : m_database(database) {}

    [[nodiscard]] std::optional<PendingCode> find(std::string_view email);
    // Replaces any earlier code of the address.
    void put(std::string_view email, const PendingCode& code);
    void countFailedAttempt(std::string_view email);
    void remove(std::string_view email);

private:
    Database& m_database;
};

} // namespace nimbrel::server
