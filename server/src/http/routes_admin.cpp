/*
 * Adds the kick request only when an admin secret is configured. The request is checked for
 * loopback origin and for that secret before its body is read.
 */
#include "crypto/secret_digest.h"
#include "http/request_fields.h"
#include "http/route_helpers.h"
#include "http/routes.h"

namespace nimbrel::server {

namespace {

bool fromLoopback(const httplib::Request& request) {
    // The peer address must exactly match one of these loopback forms, including the IPv4-mapped
    // IPv6 one.
    return request.remote_addr == "127.0.0.1" || request.remote_addr == "::1" ||
           request.remote_addr == "::ffff:127.0.0.1";
}

} // namespace

void addAdminRoutes(httplib::Server& http, AccountServer& server) {
    // With no secret, the route is never registered, so the library answers this path as it does
    // any unknown path.
    if (server.settings().adminSecret.empty()) {
        return;
    }
    // POST {"email"} with the header "X-Admin-Secret": ends that user's connection at its next link check.
    http.Post("/ssr/admin/kick", [&server](const httplib::Request& request, httplib::Response& response) {
        if (!fromLoopback(request) ||
            !secretsEqual(request.get_header_value("X-Admin-Secret"), server.settings().adminSecret)) {
            sendOutcome(response, Outcome{kStatusAuthFailed, "管理请求未通过验证", nullptr});
            return;
        }
        const RequestFields fields = readTextFields(request.body, {"email"});
        if (fields.refusal) {
            sendOutcome(response, *fields.refusal);
            return;
        }
        sendOutcome(response,
                    server.accounts().kick(fields["email"]) ? success(nullptr) : failure("该账号不存在"));
    });
}

} // namespace nimbrel::server
