#include "http/path_redaction.h"

namespace nimbrel::server {

std::string redactedPath(std::string_view path) {
    constexpr std::string_view kPaymentPrefix = "/ssr/pay/";
    if (!path.starts_with(kPaymentPrefix)) {
        return std::string(path);
    }
    const std::string_view rest = path.substr(kPaymentPrefix.size());
    const std::size_t slash = rest.find('/');
    return std::string(kPaymentPrefix) + "***" +
           std::string(slash == std::string_view::npos ? "" : rest.substr(slash));
}

} // namespace nimbrel::server
