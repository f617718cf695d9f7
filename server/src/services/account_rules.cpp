/*
 * Checks and normalizes what sign-up and login receive: email shape, accepted domains, password
 * length in code points, and ASCII case folding. The checks read string views byte by byte.
 */
#include "services/account_rules.h"

#include <algorithm>

namespace nimbrel::server {

namespace {

constexpr std::size_t kMinPasswordCharacters = 6;

// White space and control characters, NUL included.
bool isSpaceOrControl(char character) {
    const auto byte = static_cast<unsigned char>(character);
    // Bytes from 0x80 up are not matched, so UTF-8 letters in an address pass this test.
    return byte <= 0x20 || byte == 0x7F;
}

} // namespace

bool isWellFormedEmail(std::string_view email) {
    if (email.empty() || email.size() > kMaxEmailBytes || std::ranges::any_of(email, isSpaceOrControl) ||
        std::ranges::count(email, '@') != 1) {
        return false;
    }
    const std::size_t at = email.find('@');
    const std::string_view domain = email.substr(at + 1);
    // A dot with text on both sides somewhere after the "@".
    return at > 0 && domain.size() >= 3 &&
           domain.substr(1, domain.size() - 2).find('.') != std::string_view::npos;
}

bool hasAcceptedDomain(std::string_view email, const std::vector<std::string>& domains) {
    // An empty domain list accepts no address.
    return std::ranges::any_of(domains,
                               [email](const std::string& domain) { return email.ends_with(domain); });
}

std::size_t characterCount(std::string_view text) {
    // Every byte that does not continue a UTF-8 sequence starts a code point.
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }));
}

bool isAcceptablePassword(std::string_view password) {
    // "密码密码密码" is 18 bytes but six characters, so it passes; "abc" has three and does not.
    const std::size_t characters = characterCount(password);
    return characters >= kMinPasswordCharacters && characters <= kMaxPasswordCharacters;
}

std::string foldEmailCase(std::string_view email) {
    std::string folded(email);
    for (char& character : folded) {
        // Only A to Z change; every other byte, UTF-8 included, is kept, so the length never
        // changes.
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return folded;
}

} // namespace nimbrel::server
