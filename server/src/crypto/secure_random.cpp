/*
 * Draws random bytes from libsodium and shapes them into hex text, decimal digits or a version 4
 * UUID; toHex does the hex conversion for the first and last.
 */
#include "crypto/secure_random.h"

#include "crypto/sodium_init.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <vector>

namespace nimbrel::server {

namespace {

std::string toHex(const unsigned char* bytes, std::size_t count) {
    std::string hex(count * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, count);
    hex.pop_back();
    return hex;
}

} // namespace

std::string randomHex(std::size_t byteCount) {
    ensureSodium();
    std::vector<unsigned char> bytes(byteCount);
    randombytes_buf(bytes.data(), bytes.size());
    std::string hex = toHex(bytes.data(), bytes.size());
    // The raw bytes are wiped once their hex form exists.
    sodium_memzero(bytes.data(), bytes.size());
    return hex;
}

std::string randomDigits(std::size_t digitCount) {
    ensureSodium();
    std::string digits;
    digits.reserve(digitCount);
    for (std::size_t i = 0; i < digitCount; ++i) {
        // randombytes_uniform(10) gives each digit from 0 to 9 with equal chance.
        digits += static_cast<char>('0' + randombytes_uniform(10));
    }
    return digits;
}

std::string randomUuid() {
    ensureSodium();
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The high nibble of byte 6 becomes 4, the version; the top two bits of byte 8 become 10, the
    // variant.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    const std::string hex = toHex(bytes.data(), bytes.size());
    // The 32 hex characters are cut at 8, 12, 16 and 20 to give the 8-4-4-4-12 form.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

} // namespace nimbrel::server
