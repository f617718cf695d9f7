#pragma once

#include "core/envelope.h"
#include "services/service_context.h"

#include <cstdint>
#include <string_view>

namespace nimbrel::server {

class LineService {
public:
    explicit LineService(ServiceContext& context) : m_context(context) {}

    // data: the line objects the client lists.
    [[nodiscard]] Outcome list();
    // data: {"ip", "port", "type", "userId" (scrambled), "data" (the client configuration text)}.
    // Fetching credentials starts a new connection, so it also clears a pending kick.
    [[nodiscard]] Outcome credentials(std::int64_t accountId, std::string_view lineId);

private:
    ServiceContext& m_context;
};

} // namespace nimbrel::server
