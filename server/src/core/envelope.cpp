#include "core/envelope.h"

#include <utility>

namespace nimbrel::server {

Outcome success(nlohmann::json data) {
    return Outcome{kStatusOk, "操作成功", std::move(data)};
}

Outcome failure(std::string message) {
    return Outcome{kStatusFailed, std::move(message), nullptr};
}

Outcome loginExpired() {
    return Outcome{kStatusLoginExpired, "用户登录信息已过期，请重新登录！", nullptr};
}

std::string envelopeText(const Outcome& outcome) {
    const nlohmann::ordered_json envelope = {
        {"statusCode", outcome.statusCode}, {"statusText", outcome.statusText}, {"data", outcome.data}};
    // Replace rather than throw on invalid UTF-8 that found its way into a message.
    return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace nimbrel::server
