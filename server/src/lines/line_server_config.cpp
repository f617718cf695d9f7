/*
 * Builds the JSON configuration for the line's own V2Ray server from a Line: one VMess inbound on
 * the line's address and port that admits only its vmessId with alterId 0, and one freedom
 * outbound.
 */
#include "lines/line_server_config.h"

namespace nimbrel::server {

nlohmann::ordered_json lineServerConfig(const Line& line) {
    using Json = nlohmann::ordered_json;
    return Json{
        {"log", {{"loglevel", "warning"}}},
        {"inbounds",
         Json::array({{{"tag", "vmess-in"},
                       {"listen", line.address},
                       {"port", line.port},
                       {"protocol", "vmess"},
                       {"settings", {{"clients", Json::array({{{"id", line.vmessId}, {"alterId", 0}}})}}}}})},
        {"outbounds",
         Json::array({{{"tag", "direct"}, {"protocol", "freedom"}, {"settings", Json::object()}}})},
    };
}

} // namespace nimbrel::server
