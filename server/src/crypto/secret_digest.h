#pragma once

#include <string>
#include <string_view>

namespace nimbrel::server {

// BLAKE2b-256 of a secret as hex text: what the database keeps of tokens, codes and order ids.
[[nodiscard]] std::string secretDigest(std::string_view secret);

// Compares two secrets in time that does not depend on where they differ.
[[nodiscard]] bool secretsEqual(std::string_view left, std::string_view right);

} // namespace nimbrel::server
