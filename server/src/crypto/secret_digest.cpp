/*
 * Hashes secrets with unkeyed BLAKE2b of crypto_generichash_BYTES (32 bytes), either as hex text
 * to store or to compare two secrets through their digests with sodium_memcmp.
 */
#include "crypto/secret_digest.h"

#include "crypto/sodium_init.h"

#include <sodium.h>

#include <array>

namespace nimbrel::server {

namespace {

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

Digest digestOf(std::string_view secret) {
    ensureSodium();
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), nullptr, 0);
    return digest;
}

} // namespace

std::string secretDigest(std::string_view secret) {
    const Digest digest = digestOf(secret);
    // sodium_bin2hex writes a trailing NUL, so the buffer has one extra byte that pop_back drops,
    // leaving 64 hex characters.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

bool secretsEqual(std::string_view left, std::string_view right) {
    // Equal-length digests make the comparison independent of the secrets' lengths too.
    const Digest leftDigest = digestOf(left);
    const Digest rightDigest = digestOf(right);
    return sodium_memcmp(leftDigest.data(), rightDigest.data(), leftDigest.size()) == 0;
}

} // namespace nimbrel::server
