#pragma once

#include "core/envelope.h"
#include "mail/mail_outbox.h"
#include "services/attempt_limiter.h"
#include "services/service_context.h"

#include <chrono>
#include <string_view>

namespace nimbrel::server {

struct MailCodeRules {
    std::chrono::seconds lifetime = std::chrono::minutes{10};
    // At most one mail per address in this time.
    std::chrono::seconds resendInterval = std::chrono::minutes{1};
    // Wrong guesses before a code is void.
    int maxFailedAttempts = 5;
};

// Sign-up in two steps: a six-digit code mailed to the address, then the account made with it.
// Addresses compare without letter case; the account keeps the spelling it was made with.
class SignUpService {
public:
    SignUpService(ServiceContext& context, MailOutbox& outbox, MailCodeRules rules = {});

    // Mails are limited per address (one a minute, and the setting) and per client (clientGroupOf).
    [[nodiscard]] Outcome sendCode(std::string_view email, std::string_view client = {});
    // Binds the device id to the new account; data is the login token.
    [[nodiscard]] Outcome registerAccount(std::string_view email, std::string_view password,
                                          std::string_view deviceId, std::string_view code);

private:
    // A refusal for an address that may not sign up, or nothing.
    [[nodiscard]] std::optional<Outcome> refuseAddress(std::string_view email) const;

    ServiceContext& m_context;
    MailOutbox& m_outbox;
    MailCodeRules m_rules;
    AttemptLimiter m_mails;
};

} // namespace nimbrel::server
