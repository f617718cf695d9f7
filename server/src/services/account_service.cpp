/*
 * Implements log-in, password recovery, token authentication, link and due-date queries, and the
 * operator's kick and account commands over the shared ServiceContext. Storage is read and written
 * only while the storage lock is held, but password hashing and verification run outside it. Login
 * therefore reads the account under one lock and issues the token under a second. Multi-step
 * writes go through a Transaction committed at the end.
 */
#include "services/account_service.h"

#include "core/time_text.h"
#include "crypto/secure_random.h"
#include "services/account_rules.h"
#include "services/login_tokens.h"

namespace nimbrel::server {

namespace {

// One message for an unknown address and a wrong password alike, so the answer does not tell which
// it was.
constexpr std::string_view kWrongLogin = "账号或密码错误";

} // namespace

AccountService::AccountService(ServiceContext& context)
    : m_context(context),
      m_failedLogins(context.settings.failedLoginsPerAddress, context.settings.failedLoginsPerClient) {
}

Outcome AccountService::login(std::string_view email, std::string_view password, std::string_view client) {
    // No account has a longer address; such texts count for the client only.
    const std::string address = email.size() <= kMaxEmailBytes ? foldEmailCase(email) : std::string();
    // Counted before the password is checked, so parallel guesses cannot slip past the limit.
    if (const auto wait = m_failedLogins.take(address, client, m_context.clock())) {
        // For a wait of 61 seconds minutesToWait gives 2, so the text asks for 2 minutes.
        return failure("登录失败次数过多，请" + std::to_string(minutesToWait(*wait)) + "分钟后再试");
    }
    std::optional<Account> account;
    {
        const auto lock = m_context.storage.lock();
        account = m_context.storage.accounts().findByEmail(email);
    }
    // The same answer, after the same work, for an unknown address and a wrong password.
    bool passwordMatches = false;
    if (account) {
        passwordMatches = m_context.hasher.verify(account->passwordHash, password);
    } else {
        spendPasswordWork(password);
    }
    if (!passwordMatches) {
        return failure(std::string(kWrongLogin));
    }
    m_failedLogins.forgive(address, client);
    // A fresh lock, since the one taken for the lookup was released before the password check;
    // account is set here because only a match reaches this line.
    const auto lock = m_context.storage.lock();
    return success(issueLoginToken(m_context, account->id));
}

void AccountService::spendPasswordWork(std::string_view password) {
    // Making the dummy hash is itself the work the first time.
    bool made = false;
    // call_once makes the dummy hash once, even with parallel logins. The thread that makes it
    // skips the verify, because making the hash was already its one computation.
    std::call_once(m_dummyHashMade, [this, &made] {
        m_dummyHash = m_context.hasher.hash(randomHex(16));
        made = true;
    });
    if (!made) {
        static_cast<void>(m_context.hasher.verify(m_dummyHash, password));
    }
}

Outcome AccountService::recoverPassword(std::string_view email, std::string_view deviceId) {
    std::optional<Account> account;
    {
        const auto lock = m_context.storage.lock();
        account = m_context.storage.accounts().findByEmail(email);
    }
    if (!account) {
        return failure("该账号不存在");
    }
    // An empty stored device id blocks recovery even when the request's id is empty too.
    if (account->deviceId.empty() || account->deviceId != deviceId) {
        return failure("请在注册时使用的设备上重置密码");
    }
    // Every recovery sets the same configured recoveryPassword, hashed before the lock is taken.
    const std::string passwordHash = m_context.hasher.hash(m_context.settings.recoveryPassword);
    const auto lock = m_context.storage.lock();
    Transaction transaction(m_context.storage.database());
    m_context.storage.accounts().setPasswordHash(account->id, passwordHash);
    // Removing the tokens in the same transaction ends every login together with the password
    // change.
    m_context.storage.tokens().removeAllOf(account->id);
    transaction.commit();
    m_context.log.line("password reset: " + std::string(email));
    return success(nullptr);
}

std::optional<std::int64_t> AccountService::authenticate(std::string_view token) {
    const auto lock = m_context.storage.lock();
    return accountOfToken(m_context, token);
}

Outcome AccountService::linkState(std::int64_t accountId) {
    const auto lock = m_context.storage.lock();
    const auto account = m_context.storage.accounts().findById(accountId);
    if (!account) {
        return loginExpired();
    }
    // A pending kick, or a due time at or before now, asks the client to drop the connection; the
    // kick flag is cleared in LineService::credentials, not here.
    const bool mustEnd = account->kickPending || account->dueAt <= m_context.clock();
    return success({{"code", mustEnd ? "1" : "0"}});
}

Outcome AccountService::dueDate(std::int64_t accountId) {
    const auto lock = m_context.storage.lock();
    const auto account = m_context.storage.accounts().findById(accountId);
    if (!account) {
        return loginExpired();
    }
    return success(formatLocalDateTime(account->dueAt));
}

bool AccountService::kick(std::string_view email) {
    const auto lock = m_context.storage.lock();
    const auto account = m_context.storage.accounts().findByEmail(email);
    if (!account) {
        return false;
    }
    // Only sets the flag; the client learns of it at its next linkState call.
    m_context.storage.accounts().setKickPending(account->id, true);
    m_context.log.line("kicked: " + std::string(email));
    return true;
}

void AccountService::putAccount(std::string_view email, std::string_view password, std::string_view deviceId,
                                std::chrono::seconds validFor) {
    const std::string passwordHash = m_context.hasher.hash(password);
    const auto lock = m_context.storage.lock();
    // Both branches set the due date to now plus validFor, whatever time the account still had.
    const Seconds now = m_context.clock();
    Transaction transaction(m_context.storage.database());
    // An existing account keeps its device id; only its password, due date and tokens change.
    if (const auto account = m_context.storage.accounts().findByEmail(email)) {
        m_context.storage.accounts().setPasswordHash(account->id, passwordHash);
        m_context.storage.accounts().setDueAt(account->id, now + validFor);
        m_context.storage.tokens().removeAllOf(account->id);
    } else {
        m_context.storage.accounts().create(NewAccount{email, passwordHash, deviceId, now + validFor, now});
    }
    transaction.commit();
}

} // namespace nimbrel::server
