/*
 * Builds the client's V2Ray configuration as ordered JSON, so keys print in the order written,
 * with two-space indentation.
 */
#include "lines/client_config_template.h"

#include <nlohmann/json.hpp>

namespace nimbrel::server {

std::string clientConfigTemplate(const Line& line) {
    using Json = nlohmann::ordered_json;
    const Json config = {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", Json::array({{{"tag", "http-in"},
                                   {"listen", "127.0.0.1"},
                                   {"port", kClientHttpProxyPort},
                                   {"protocol", "http"},
                                   {"settings", Json::object()}}})},
        {"outbounds",
         Json::array({{{"tag", "proxy"},
                       {"protocol", "vmess"},
                       {"settings",
                        {{"vnext", Json::array({{{"address", line.address},
                                                 {"port", line.port},
                                                 {"users", Json::array({{{"id", kUserIdPlaceholder},
                                                                         {"alterId", 0},
                                                                         {"security", "auto"}}})}}})}}}}})},
    };
    return config.dump(2);
}

} // namespace nimbrel::server
