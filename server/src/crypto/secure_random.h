#pragma once

#include <cstddef>
#include <string>

namespace nimbrel::server {

// Lower-case hex text of the given number of random bytes.
[[nodiscard]] std::string randomHex(std::size_t byteCount);

// A text of random decimal digits, leading zeros included.
[[nodiscard]] std::string randomDigits(std::size_t digitCount);

// A random (version 4) UUID in its usual 8-4-4-4-12 text form.
[[nodiscard]] std::string randomUuid();

} // namespace nimbrel::server
