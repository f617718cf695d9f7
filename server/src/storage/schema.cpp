#include "storage/schema.h"

#include <array>
#include <string>

namespace nimbrel::server {

namespace {

// Migration N brings a file from version N to N + 1. Append only; never edit a shipped step.
constexpr std::array kMigrations = {
    R"sql(
    CREATE TABLE accounts (
        id INTEGER PRIMARY KEY,
        email TEXT NOT NULL UNIQUE,
        password_hash TEXT NOT NULL,
        device_id TEXT NOT NULL,
        due_at INTEGER NOT NULL,
        kick_pending INTEGER NOT NULL DEFAULT 0,
        created_at INTEGER NOT NULL
    );
    CREATE TABLE tokens (
        token_digest TEXT PRIMARY KEY,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        expires_at INTEGER NOT NULL
    );
    CREATE INDEX tokens_by_account ON tokens(account_id);
    CREATE TABLE mail_codes (
        email TEXT PRIMARY KEY,
        code_digest TEXT NOT NULL,
        sent_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        failed_attempts INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE lines (
        id INTEGER PRIMARY KEY,
        name TEXT NOT NULL,
        region TEXT NOT NULL,
        address TEXT NOT NULL,
        port INTEGER NOT NULL,
        vmess_id TEXT NOT NULL,
        status INTEGER NOT NULL,
        user_count INTEGER NOT NULL,
        tags TEXT NOT NULL
    );
    CREATE TABLE orders (
        number INTEGER PRIMARY KEY,
        id_digest TEXT NOT NULL UNIQUE,
        account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
        card INTEGER NOT NULL,
        method TEXT NOT NULL,
        amount INTEGER NOT NULL,
        created_at INTEGER NOT NULL,
        paid_at INTEGER
    );
    )sql",
    // Addresses compare without letter case. Accounts keep the spelling they were made with (two may
    // differ only in case); pending codes are keyed by the lower-case address.
    R"sql(
    CREATE INDEX accounts_by_email_nocase ON accounts(email COLLATE NOCASE);
    DELETE FROM mail_codes WHERE rowid NOT IN (SELECT MAX(rowid) FROM mail_codes GROUP BY lower(email));
    UPDATE mail_codes SET email = lower(email);
    )sql",
};

} // namespace

int currentSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

int schemaVersion(Database& database) {
    Statement statement = database.prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.integer(0)) : 0;
}

void migrateSchema(Database& database) {
    const int current = schemaVersion(database);
    if (current > static_cast<int>(kMigrations.size())) {
        throw DatabaseError("the data file was written by a newer server (schema " + std::to_string(current) +
                            ")");
    }
    for (int version = current; version < static_cast<int>(kMigrations.size()); ++version) {
        Transaction transaction(database);
        database.execute(kMigrations[static_cast<std::size_t>(version)]);
        // PRAGMA takes no parameters; the value is our own loop counter.
        database.execute(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
        transaction.commit();
    }
}

} // namespace nimbrel::server
