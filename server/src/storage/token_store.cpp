/*
 * Keeps login tokens as digests in the tokens table, each with its account and an expiry stored as
 * whole seconds since the epoch. A row counts as live only while expires_at is strictly after the
 * given time, and removeExpired deletes exactly the other rows, those with expires_at <= now.
 */
#include "storage/token_store.h"

namespace nimbrel::server {

void TokenStore::add(std::string_view tokenDigest, std::int64_t accountId, Seconds expiresAt) {
    m_database
        .query("INSERT INTO tokens (token_digest, account_id, expires_at) VALUES (?1, ?2, ?3)", tokenDigest,
               accountId, static_cast<std::int64_t>(expiresAt.time_since_epoch().count()))
        .run();
}

std::optional<std::int64_t> TokenStore::accountFor(std::string_view tokenDigest, Seconds now) {
    Statement statement =
        m_database.query("SELECT account_id FROM tokens WHERE token_digest = ?1 AND expires_at > ?2",
                         tokenDigest, static_cast<std::int64_t>(now.time_since_epoch().count()));
    // No row, or only an expired one: a token expiring at T still answers at T - 1s but not at T.
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.integer(0);
}

void TokenStore::removeExpired(Seconds now) {
    m_database
        .query("DELETE FROM tokens WHERE expires_at <= ?1",
               static_cast<std::int64_t>(now.time_since_epoch().count()))
        .run();
}

void TokenStore::removeAllOf(std::int64_t accountId) {
    m_database.query("DELETE FROM tokens WHERE account_id = ?1", accountId).run();
}

} // namespace nimbrel::server
