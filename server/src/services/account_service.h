#pragma once

#include "core/envelope.h"
#include "services/attempt_limiter.h"
#include "services/service_context.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Log-in, recovery, the signed-in account's state, and the operator's account commands.
class AccountService {
public:
    explicit AccountService(ServiceContext& context);

    // data: the login token. Failed logins are limited per address and per client (clientGroupOf);
    // an unknown address costs the same password work as a known one.
    [[nodiscard]] Outcome login(std::string_view email, std::string_view password,
                                std::string_view client = {});
    // Only from the device bound at sign-up; sets the recovery password and ends every login.
    [[nodiscard]] Outcome recoverPassword(std::string_view email, std::string_view deviceId);

    [[nodiscard]] std::optional<std::int64_t> authenticate(std::string_view token);

    // data: {"code": "1"} when the account's connection must end, {"code": "0"} otherwise.
    [[nodiscard]] Outcome linkState(std::int64_t accountId);
    // data: "YYYY-MM-DD HH:MM:SS".
    [[nodiscard]] Outcome dueDate(std::int64_t accountId);

    // Ends the account's open connection at its next link check. False for an unknown address.
    [[nodiscard]] bool kick(std::string_view email);

    // Creates the account, or resets the password and due date of an existing one.
    void putAccount(std::string_view email, std::string_view password, std::string_view deviceId,
                    std::chrono::seconds validFor);

private:
    // One Argon2id computation that checks nothing, for an address without an account.
    void spendPasswordWork(std::string_view password);

    ServiceContext& m_context;
    AttemptLimiter m_failedLogins;
    std::once_flag m_dummyHashMade;
    std::string m_dummyHash;
};

} // namespace nimbrel::server
