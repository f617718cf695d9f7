/*
 * Shared response writers for the route files. JSON envelopes always go out with HTTP 200, and
 * HTML pages go out with their own status and restrictive headers. Token-guarded handlers run only
 * after the account is resolved.
 */
#include "http/route_helpers.h"

#include "core/client_address.h"

namespace nimbrel::server {

void sendOutcome(httplib::Response& response, const Outcome& outcome) {
    response.status = 200;
    response.set_content(envelopeText(outcome), "application/json; charset=utf-8");
}

void sendHtml(httplib::Response& response, const HtmlPage& page) {
    response.status = page.httpStatus;
    response.set_header(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
    response.set_content(page.html, "text/html; charset=utf-8");
}

std::string clientOf(const httplib::Request& request) {
    // The limit key comes from the peer address alone; no request header is consulted.
    return clientGroupOf(request.remote_addr);
}

void sendForAccount(AccountService& accounts, const httplib::Request& request, httplib::Response& response,
                    const std::function<Outcome(std::int64_t accountId)>& handler) {
    // A missing header yields an empty token for authenticate. The handler is called only when
    // authenticate returns an id; otherwise the login-expired envelope is sent.
    const auto accountId = accounts.authenticate(request.get_header_value("token"));
    sendOutcome(response, accountId ? handler(*accountId) : loginExpired());
}

} // namespace nimbrel::server
