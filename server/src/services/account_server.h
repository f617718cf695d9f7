#pragma once

#include "core/clock.h"
#include "core/log.h"
#include "core/settings.h"
#include "crypto/password_hasher.h"
#include "mail/mail_outbox.h"
#include "services/account_service.h"
#include "services/line_service.h"
#include "services/order_service.h"
#include "services/service_context.h"
#include "services/sign_up_service.h"
#include "storage/storage.h"

#include <string>

namespace nimbrel::server {

// The whole server without its HTTP face: storage, mail and the services, for one data directory.
class AccountServer {
public:
    AccountServer(ServerSettings settings, Clock clock, Log log);
    AccountServer(const AccountServer&) = delete;
    AccountServer& operator=(const AccountServer&) = delete;

    [[nodiscard]] const ServerSettings& settings() const { return m_settings; }
    [[nodiscard]] const Log& log() const { return m_log; }
    [[nodiscard]] Storage& storage() { return m_storage; }
    [[nodiscard]] SignUpService& signUp() { return m_signUp; }
    [[nodiscard]] AccountService& accounts() { return m_accounts; }
    [[nodiscard]] LineService& lines() { return m_lines; }
    [[nodiscard]] OrderService& orders() { return m_orders; }
    [[nodiscard]] PasswordHasher& hasher() { return m_hasher; }

    // Called once the port is known and before serving: the base of the addresses the server hands out.
    void setPublicBaseUrl(std::string url) { m_settings.publicBaseUrl = std::move(url); }

private:
    ServerSettings m_settings;
    Clock m_clock;
    Log m_log;
    Storage m_storage;
    PasswordHasher m_hasher;
    MailOutbox m_outbox;
    ServiceContext m_context{m_settings, m_clock, m_log, m_storage, m_hasher};
    SignUpService m_signUp{m_context, m_outbox};
    AccountService m_accounts{m_context};
    LineService m_lines{m_context};
    OrderService m_orders{m_context};
};

} // namespace nimbrel::server
