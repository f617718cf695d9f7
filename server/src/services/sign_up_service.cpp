/*
 * Runs sign-up in two calls that share one pending-code row per lower-cased address. sendCode
 * checks the address, refuses registered addresses and mails sent too often, then stores a digest
 * of a fresh six-digit code and mails the plain code. registerAccount checks the inputs and hashes
 * the password. Under the storage lock it then checks the stored code, creates the account with a
 * trial due date, drops the code and issues a login token. Expiry and wrong guesses are judged
 * from that row, so registerAccount fails unless sendCode ran first for the same address.
 */
#include "services/sign_up_service.h"

#include "crypto/secret_digest.h"
#include "crypto/secure_random.h"
#include "services/account_rules.h"
#include "services/login_tokens.h"

namespace nimbrel::server {

namespace {

constexpr std::size_t kCodeDigits = 6;

// Joins the domains with "、" between them. For example, {"a.com", "b.com"} gives "a.com、b.com",
// and an empty list gives an empty string.
std::string acceptedDomainsText(const std::vector<std::string>& domains) {
    std::string text;
    for (const std::string& domain : domains) {
        text += (text.empty() ? "" : "、") + domain;
    }
    return text;
}

} // namespace

SignUpService::SignUpService(ServiceContext& context, MailOutbox& outbox, MailCodeRules rules)
    : m_context(context), m_outbox(outbox), m_rules(rules),
      m_mails(context.settings.mailsPerAddress, context.settings.mailsPerClient) {
}

// Shared by both steps, so an address refused here gets the same message whether it asks for a
// code or tries to register.
std::optional<Outcome> SignUpService::refuseAddress(std::string_view email) const {
    if (!isWellFormedEmail(email)) {
        return failure("邮箱格式不正确");
    }
    if (!hasAcceptedDomain(email, m_context.settings.acceptedMailDomains)) {
        return failure("仅支持以下邮箱注册：" + acceptedDomainsText(m_context.settings.acceptedMailDomains));
    }
    return std::nullopt;
}

Outcome SignUpService::sendCode(std::string_view email, std::string_view client) {
    if (auto refusal = refuseAddress(email)) {
        return *refusal;
    }
    const std::string address = foldEmailCase(email);
    const auto lock = m_context.storage.lock();
    const Seconds now = m_context.clock();
    // Looked up with the address as typed, because findByEmail already ignores letter case.
    if (m_context.storage.accounts().findByEmail(email)) {
        return failure("该邮箱已注册，请直接登录");
    }
    const auto pending = m_context.storage.mailCodes().find(address);
    // For example, a code sent at second 1000 with a 60-second interval refuses requests up to
    // second 1059 and allows one at 1060.
    if (pending && now < pending->sentAt + m_rules.resendInterval) {
        return failure("验证码发送过于频繁，请1分钟后再试");
    }
    // Consulted only after the cheaper checks above have passed.
    if (const auto wait = m_mails.take(address, client, now)) {
        return failure("验证码发送次数过多，请" + std::to_string(minutesToWait(*wait)) + "分钟后再试");
    }

    const std::string code = randomDigits(kCodeDigits);
    // The new code row is committed only after send returns. If send throws, the Transaction rolls
    // back and no code is left stored that the user never received.
    Transaction transaction(m_context.storage.database());
    m_context.storage.mailCodes().put(address,
                                      PendingCode{secretDigest(code), now, now + m_rules.lifetime, 0});
    m_outbox.send(email, "Nimbrel加速器 注册验证码",
                  "您的验证码是：" + code + "\n验证码10分钟内有效，只能使用一次。\n");
    transaction.commit();
    return success(nullptr);
}

Outcome SignUpService::registerAccount(std::string_view email, std::string_view password,
                                       std::string_view deviceId, std::string_view code) {
    if (auto refusal = refuseAddress(email)) {
        return *refusal;
    }
    if (!isAcceptablePassword(password)) {
        return failure("密码需为6到128位");
    }
    if (deviceId.empty()) {
        return failure("缺少设备标识");
    }
    // Hashing is slow; keep it outside the storage lock.
    const std::string passwordHash = m_context.hasher.hash(password);

    const std::string address = foldEmailCase(email);
    const auto lock = m_context.storage.lock();
    const Seconds now = m_context.clock();
    Transaction transaction(m_context.storage.database());
    // Checked inside the transaction and under the lock, so two concurrent registrations of one
    // address cannot both pass this point.
    if (m_context.storage.accounts().findByEmail(email)) {
        return failure("该邮箱已注册，请直接登录");
    }
    const auto pending = m_context.storage.mailCodes().find(address);
    if (!pending) {
        // No transaction is committed on this path or the one above; nothing has been written yet.
        return failure("请先获取验证码");
    }
    // The code is valid strictly before expiresAt. A code with expiresAt 1600 is refused at second
    // 1600 and deleted, so the user must ask for a new one.
    if (now >= pending->expiresAt || pending->failedAttempts >= m_rules.maxFailedAttempts) {
        m_context.storage.mailCodes().remove(address);
        transaction.commit();
        return failure(now >= pending->expiresAt ? "验证码已过期，请重新获取"
                                                 : "验证码错误次数过多，请重新获取");
    }
    if (!secretsEqual(secretDigest(code), pending->codeDigest)) {
        // The failed attempt is committed before returning, so failures add up across calls until
        // maxFailedAttempts voids the code.
        m_context.storage.mailCodes().countFailedAttempt(address);
        transaction.commit();
        return failure("验证码错误");
    }

    // The address is stored with the spelling the user typed; only the code row uses the
    // lower-cased form.
    const std::int64_t accountId = m_context.storage.accounts().create(
        NewAccount{email, passwordHash, deviceId, now + m_context.settings.trialPeriod, now});
    m_context.storage.mailCodes().remove(address);
    // Issued inside the same transaction, so a failure there also undoes the new account and the
    // removal of the code.
    std::string token = issueLoginToken(m_context, accountId);
    transaction.commit();
    m_context.log.line("account created: " + std::string(email));
    return success(std::move(token));
}

} // namespace nimbrel::server
