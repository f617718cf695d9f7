#pragma once

#include "core/clock.h"
#include "storage/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string passwordHash;
    std::string deviceId;
    Seconds dueAt;
    // Set by a kick; the link check answers "1" until the next credentials request.
    bool kickPending = false;
};

struct NewAccount {
    std::string_view email;
    std::string_view passwordHash;
    std::string_view deviceId;
    Seconds dueAt;
    Seconds createdAt;
};

class AccountStore {
public:
    explicit AccountStore(Database& database) : m_database(database) {}

    // Letter case does not matter; where several accounts match, the exact spelling, else the oldest.
    [[nodiscard]] std::optional<Account> findByEmail(std::string_view email);
    // Pairs of accounts whose addresses differ only in letter case (left by older servers).
    [[nodiscard]] std::int64_t countCaseTwins();
    [[nodiscard]] std::optional<Account> findById(std::int64_t id);
    std::int64_t create(const NewAccount& account);
    void setPasswordHash(std::int64_t id, std::string_view passwordHash);
    void setDueAt(std::int64_t id, Seconds dueAt);
    void setKickPending(std::int64_t id, bool pending);

private:
    std::optional<Account> readOne(Statement& statement);

    Database& m_database;
};

} // namespace nimbrel::server
