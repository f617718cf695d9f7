#pragma once

#include "core/clock.h"
#include "storage/database.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbrel::server {

// Login tokens, kept only as digests.
class TokenStore {
public:
    explicit TokenStore(Database& database) : m_database(database) {}

    void add(std::string_view tokenDigest, std::int64_t accountId, Seconds expiresAt);
    // The account of a token that has not expired at the given time.
    [[nodiscard]] std::optional<std::int64_t> accountFor(std::string_view tokenDigest, Seconds now);
    void removeExpired(Seconds now);
    void removeAllOf(std::int64_t accountId);

private:
    Database& m_database;
};

} // namespace nimbrel::server
