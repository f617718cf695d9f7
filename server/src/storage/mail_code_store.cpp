/*
 * Keeps the pending sign-up code for each address in mail_codes, one row per address key, with
 * times stored as whole seconds since the epoch.
 */
#include "storage/mail_code_store.h"

namespace nimbrel::server {

namespace {

std::int64_t toNumber(Seconds time) {
    return time.time_since_epoch().count();
}

Seconds toTime(std::int64_t number) {
    return Seconds{std::chrono::seconds{number}};
}

} // namespace

// The address is matched exactly as passed. SignUpService passes the lower-cased form.
std::optional<PendingCode> MailCodeStore::find(std::string_view email) {
    Statement statement = m_database.query(
        "SELECT code_digest, sent_at, expires_at, failed_attempts FROM mail_codes WHERE email = ?1", email);
    if (!statement.step()) {
        return std::nullopt;
    }
    return PendingCode{statement.text(0), toTime(statement.integer(1)), toTime(statement.integer(2)),
                       static_cast<int>(statement.integer(3))};
}

void MailCodeStore::put(std::string_view email, const PendingCode& code) {
    m_database
        .query("INSERT OR REPLACE INTO mail_codes (email, code_digest, sent_at, expires_at, failed_attempts) "
               "VALUES (?1, ?2, ?3, ?4, ?5)",
               email, code.codeDigest, toNumber(code.sentAt), toNumber(code.expiresAt), code.failedAttempts)
        .run();
}

void MailCodeStore::countFailedAttempt(std::string_view email) {
    // Incremented inside SQL, with no read first. An address that has no row is left as it was.
    m_database.query("UPDATE mail_codes SET failed_attempts = failed_attempts + 1 WHERE email = ?1", email)
        .run();
}

void MailCodeStore::remove(std::string_view email) {
    // Removing an address that has no row does nothing.
    m_database.query("DELETE FROM mail_codes WHERE email = ?1", email).run();
}

} // namespace nimbrel::server
