#pragma once

#include "services/service_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// Issues a fresh random 256-bit token for the account. The caller holds the storage lock.
[[nodiscard]] std::string issueLoginToken(ServiceContext& context, std::int64_t accountId);

// The account of a live token; nothing for a missing, malformed, unknown or expired one.
// The caller holds the storage lock.
[[nodiscard]] std::optional<std::int64_t> accountOfToken(ServiceContext& context, std::string_view token);

} // namespace nimbrel::server
