#pragma once

#include "core/envelope.h"
#include "services/account_service.h"
#include "services/order_service.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace nimbrel::server {

// The envelope as JSON with HTTP status 200: the outcome travels in "statusCode".
void sendOutcome(httplib::Response& response, const Outcome& outcome);

// A page for the browser, with headers that keep it from loading anything foreign or leaking its address.
void sendHtml(httplib::Response& response, const HtmlPage& page);

// The key the limits count this request's client under.
[[nodiscard]] std::string clientOf(const httplib::Request& request);

// Runs the handler for the account whose token the "token" header carries; 440 without a live one.
void sendForAccount(AccountService& accounts, const httplib::Request& request, httplib::Response& response,
                    const std::function<Outcome(std::int64_t accountId)>& handler);

} // namespace nimbrel::server
