/*
 * Issues and resolves login tokens: the client gets 64 lowercase hex characters, and storage keeps
 * only their secretDigest with an expiry time.
 */
#include "services/login_tokens.h"

#include "crypto/secret_digest.h"
#include "crypto/secure_random.h"

#include <algorithm>

namespace nimbrel::server {

namespace {

constexpr std::size_t kTokenBytes = 32;

bool looksLikeToken(std::string_view token) {
    return token.size() == kTokenBytes * 2 && std::ranges::all_of(token, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

std::string issueLoginToken(ServiceContext& context, std::int64_t accountId) {
    const Seconds now = context.clock();
    // Expired tokens are purged each time a new one is issued.
    context.storage.tokens().removeExpired(now);
    std::string token = randomHex(kTokenBytes);
    context.storage.tokens().add(secretDigest(token), accountId, now + context.settings.tokenLifetime);
    return token;
}

std::optional<std::int64_t> accountOfToken(ServiceContext& context, std::string_view token) {
    // Malformed text is refused before any digest or lookup; uppercase hex counts as malformed.
    if (!looksLikeToken(token)) {
        return std::nullopt;
    }
    return context.storage.tokens().accountFor(secretDigest(token), context.clock());
}

} // namespace nimbrel::server
