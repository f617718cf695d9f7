/*
 * Reads and writes rows of the accounts table through Database. Every lookup selects the same
 * columns in kColumns order and turns the first row into an Account with readOne. Times are stored
 * as whole seconds since the epoch.
 */
#include "storage/account_store.h"

namespace nimbrel::server {

namespace {

constexpr std::string_view kColumns =
    "SELECT id, email, password_hash, device_id, due_at, kick_pending FROM accounts ";

std::int64_t toNumber(Seconds time) {
    return time.time_since_epoch().count();
}

} // namespace

// Column indexes follow the order of kColumns. Any further rows are left unread, and kick_pending
// counts as true when it is nonzero.
std::optional<Account> AccountStore::readOne(Statement& statement) {
    if (!statement.step()) {
        return std::nullopt;
    }
    return Account{statement.integer(0),
                   statement.text(1),
                   statement.text(2),
                   statement.text(3),
                   Seconds{std::chrono::seconds{statement.integer(4)}},
                   statement.integer(5) != 0};
}

std::optional<Account> AccountStore::findByEmail(std::string_view email) {
    // NOCASE folds ASCII letters only, as addresses need. Files from before case folding may hold
    // two spellings of one address: the exact spelling wins, else the older account.
    Statement statement = m_database.query(
        std::string(kColumns) + "WHERE email = ?1 COLLATE NOCASE ORDER BY email = ?1 DESC, id LIMIT 1",
        email);
    return readOne(statement);
}

std::int64_t AccountStore::countCaseTwins() {
    Statement statement = m_database.prepare("SELECT COUNT(*) FROM accounts AS a JOIN accounts AS b "
                                             "ON a.email = b.email COLLATE NOCASE AND a.id < b.id");
    return statement.step() ? statement.integer(0) : 0;
}

std::optional<Account> AccountStore::findById(std::int64_t id) {
    Statement statement = m_database.query(std::string(kColumns) + "WHERE id = ?1", id);
    return readOne(statement);
}

std::int64_t AccountStore::create(const NewAccount& account) {
    m_database
        .query("INSERT INTO accounts (email, password_hash, device_id, due_at, created_at) VALUES (?1, ?2, "
               "?3, ?4, ?5)",
               account.email, account.passwordHash, account.deviceId, toNumber(account.dueAt),
               toNumber(account.createdAt))
        .run();
    // Because id is the table's INTEGER PRIMARY KEY, the last insert's rowid is the new account's
    // id. kick_pending takes its default of 0.
    return m_database.lastInsertId();
}

void AccountStore::setPasswordHash(std::int64_t id, std::string_view passwordHash) {
    // An unknown id updates no rows and reports nothing. The same holds for the two setters below.
    m_database.query("UPDATE accounts SET password_hash = ?1 WHERE id = ?2", passwordHash, id).run();
}

void AccountStore::setDueAt(std::int64_t id, Seconds dueAt) {
    m_database.query("UPDATE accounts SET due_at = ?1 WHERE id = ?2", toNumber(dueAt), id).run();
}

void AccountStore::setKickPending(std::int64_t id, bool pending) {
    m_database.query("UPDATE accounts SET kick_pending = ?1 WHERE id = ?2", pending ? 1 : 0, id).run();
}

} // namespace nimbrel::server
