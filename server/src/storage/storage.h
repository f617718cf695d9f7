#pragma once

#include "storage/account_store.h"
#include "storage/database.h"
#include "storage/line_store.h"
#include "storage/mail_code_store.h"
#include "storage/order_store.h"
#include "storage/token_store.h"

#include <filesystem>
#include <mutex>

namespace nimbrel::server {

// The one SQLite file of a data directory. Request handlers run on several threads and hold
// lock() for each read-check-write step, so such steps never interleave.
class Storage {
public:
    // Creates the directory and the file when needed, migrates the schema and seeds the lines.
    explicit Storage(const std::filesystem::path& dataDir);

    [[nodiscard]] static std::filesystem::path fileIn(const std::filesystem::path& dataDir);

    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

    Database& database() { return m_database; }
    AccountStore& accounts() { return m_accounts; }
    TokenStore& tokens() { return m_tokens; }
    MailCodeStore& mailCodes() { return m_mailCodes; }
    LineStore& lines() { return m_lines; }
    OrderStore& orders() { return m_orders; }

private:
    std::mutex m_mutex;
    Database m_database;
    AccountStore m_accounts{m_database};
    TokenStore m_tokens{m_database};
    MailCodeStore m_mailCodes{m_database};
    LineStore m_lines{m_database};
    OrderStore m_orders{m_database};
};

} // namespace nimbrel::server
