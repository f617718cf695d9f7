/*
 * Wraps one SQLite connection, its prepared statements and its transactions. Database opens the
 * file and sets up the connection; prepare and query hand out Statements that bind values, step
 * through rows and read columns. Transaction brackets writes between BEGIN IMMEDIATE and COMMIT.
 * Every SQLite error becomes a DatabaseError carrying SQLite's message, so callers see failures as
 * exceptions rather than return codes.
 */
#include "storage/database.h"

#include "core/private_files.h"

#include <sqlite3.h>

#include <utility>

namespace nimbrel::server {

namespace {

constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* connection, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " +
                        (connection ? sqlite3_errmsg(connection) : "no connection"));
}

} // namespace

Statement::Statement(sqlite3* connection, std::string_view sql) : m_connection(connection) {
    // The length is passed explicitly, so the string_view need not end in a NUL. On failure SQLite
    // leaves m_statement null and the constructor throws, so nothing is left to finalize.
    if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
        SQLITE_OK) {
        fail(connection, "prepare");
    }
}

Statement::~Statement() {
    // A moved-from Statement holds null here, and finalizing null is a no-op in SQLite.
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_statement(std::exchange(other.m_statement, nullptr)) {
}

Statement& Statement::bind(int index, std::string_view text) {
    // With SQLITE_TRANSIENT, SQLite copies the bytes, so the caller's text may go away right after
    // bind.
    if (sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        fail(m_connection, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(m_statement, index, number) != SQLITE_OK) {
        fail(m_connection, "bind");
    }
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) {
        fail(m_connection, "bind");
    }
    return *this;
}

bool Statement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Any result other than a row or done, such as busy after the timeout or a constraint
    // violation, throws.
    fail(m_connection, "step");
}

void Statement::run() {
    // Steps until done, so a statement that unexpectedly returns rows still runs to the end.
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const {
    // Text is fetched before its byte count, the order SQLite recommends. A NULL column gives an
    // empty string.
    const auto* bytes = sqlite3_column_text(m_statement, column);
    const int length = sqlite3_column_bytes(m_statement, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                 : std::string();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file) {
    // SQLite would create the file with mode 0644; made here first, it is private from the start,
    // and so are the journal and shared-memory files SQLite derives from it.
    createPrivateFile(file);
    if (sqlite3_open_v2(file.c_str(), &m_connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = "open " + file.string();
        // SQLite may hand back a handle even when opening fails, so it is closed before throwing.
        sqlite3_close(std::exchange(m_connection, nullptr));
        throw DatabaseError(message);
    }
    // The command-line tools write to the same file while the server runs.
    sqlite3_busy_timeout(m_connection, kBusyTimeoutMs);
    // SQLite turns foreign keys off by default on each connection. This must be set so deleting an
    // account cascades to its tokens and orders.
    execute("PRAGMA foreign_keys = ON");
    execute("PRAGMA journal_mode = WAL");
}

Database::~Database() {
    sqlite3_close(m_connection);
}

void Database::execute(const char* sql) {
    char* message = nullptr;
    // sqlite3_exec runs every statement in the text, which lets a migration hold several
    // statements at once.
    if (sqlite3_exec(m_connection, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError("execute: " + text);
    }
}

Statement Database::prepare(std::string_view sql) {
    return Statement(m_connection, sql);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_connection);
}

int Database::changes() const {
    return sqlite3_changes(m_connection);
}

Transaction::Transaction(Database& database) : m_database(database) {
    // IMMEDIATE takes the write lock at once, so a busy file fails here, after the busy timeout,
    // rather than partway through the writes.
    m_database.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (m_open) {
        try {
            // A destructor must not throw, so a failing rollback is swallowed.
            m_database.execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing more can be done; SQLite rolls back on its own when the statement failed.
        }
    }
}

void Transaction::commit() {
    m_database.execute("COMMIT");
    // If COMMIT throws, m_open stays true and the destructor rolls back.
    m_open = false;
}

} // namespace nimbrel::server
