/*
 * Serves the line list and each line's connection details. Both read storage under its lock.
 * credentials parses the line id, then checks the line, the account and the due date in that
 * order, clears a pending kick, and returns the address, the port, a scrambled user id and the
 * client configuration text.
 */
#include "services/line_service.h"

#include "line_user_id.h"
#include "lines/client_config_template.h"

#include <charconv>

namespace nimbrel::server {

namespace {

std::optional<std::int64_t> parseLineId(std::string_view text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Refuses empty text, trailing characters, overflow and ids of zero or less: "3" passes, while
    // "3a", "+3" and "0" fail.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id <= 0) {
        return std::nullopt;
    }
    return id;
}

} // namespace

Outcome LineService::list() {
    const auto lock = m_context.storage.lock();
    nlohmann::json lines = nlohmann::json::array();
    for (const Line& line : m_context.storage.lines().all()) {
        lines.push_back({{"id", line.id},
                         {"lineName", line.name},
                         {"lineRegion", line.region},
                         {"userCount", line.userCount},
                         {"ssrAddress", line.address},
                         {"status", line.status},
                         {"tags", line.tags}});
    }
    return success(std::move(lines));
}

Outcome LineService::credentials(std::int64_t accountId, std::string_view lineId) {
    const auto id = parseLineId(lineId);
    const auto lock = m_context.storage.lock();
    // An unparsable id is reported as an unknown line, before the account is looked at.
    const auto line = id ? m_context.storage.lines().find(*id) : std::nullopt;
    if (!line) {
        return failure("线路不存在");
    }
    const auto account = m_context.storage.accounts().findById(accountId);
    if (!account) {
        return loginExpired();
    }
    // An expired account gets no credentials, and any pending kick stays set.
    if (account->dueAt <= m_context.clock()) {
        return failure("会员已到期，请充值后再连接");
    }
    if (account->kickPending) {
        m_context.storage.accounts().setKickPending(accountId, false);
    }
    return success({{"ip", line->address},
                    {"port", std::to_string(line->port)},
                    {"type", "vmess"},
                    {"userId", nimbrel::scrambleUserId(line->vmessId)},
                    {"data", clientConfigTemplate(*line)}});
}

} // namespace nimbrel::server
