#include "http/route_helpers.h"
#include "http/routes.h"

namespace nimbrel::server {

void addLineRoutes(httplib::Server& http, AccountServer& server) {
    http.Get("/ssr/ssr-line/lines", [&server](const httplib::Request& request, httplib::Response& response) {
        sendForAccount(server.accounts(), request, response,
                       [&server](std::int64_t) { return server.lines().list(); });
    });
    // Any text after the slash, the empty one included, reaches the service, which refuses unknown ids.
    http.Get("/ssr/ssr-line/v2rayWinInfo/(.*)", [&server](const httplib::Request& request,
                                                          httplib::Response& response) {
        const std::string lineId = request.matches[1];
        sendForAccount(server.accounts(), request, response, [&server, &lineId](std::int64_t accountId) {
            return server.lines().credentials(accountId, lineId);
        });
    });
}

} // namespace nimbrel::server
