/*
 * Registers the account requests. Login, registration, mail codes and password recovery read JSON
 * text fields and send the field refusal instead of calling the service. linkData and dueDate
 * require a live token.
 */
#include "http/request_fields.h"
#include "http/route_helpers.h"
#include "http/routes.h"

namespace nimbrel::server {

void addAccountRoutes(httplib::Server& http, AccountServer& server) {
    http.Post("/ssr/ssr-user/login", [&server](const httplib::Request& request, httplib::Response& response) {
        // Field names are matched exactly, so "passWord" with that casing is required; the client
        // key is passed so the service can key its handling by client.
        const RequestFields fields = readTextFields(request.body, {"email", "passWord"});
        sendOutcome(response, fields.refusal ? *fields.refusal
                                             : server.accounts().login(fields["email"], fields["passWord"],
                                                                       clientOf(request)));
    });
    http.Post("/ssr/ssr-user/register",
              [&server](const httplib::Request& request, httplib::Response& response) {
                  // All four fields must be present; registration is the one body request here
                  // that gets no client key.
                  const RequestFields fields =
                      readTextFields(request.body, {"email", "passWord", "deviceId", "randomCode"});
                  sendOutcome(response, fields.refusal ? *fields.refusal
                                                       : server.signUp().registerAccount(
                                                             fields["email"], fields["passWord"],
                                                             fields["deviceId"], fields["randomCode"]));
              });
    http.Post("/ssr/ssr-user/sentMail", [&server](const httplib::Request& request,
                                                  httplib::Response& response) {
        // Passes the client key to sendCode, as login does.
        const RequestFields fields = readTextFields(request.body, {"email"});
        sendOutcome(response, fields.refusal ? *fields.refusal
                                             : server.signUp().sendCode(fields["email"], clientOf(request)));
    });
    http.Post("/ssr/ssr-user/recoverPassword", [&server](const httplib::Request& request,
                                                         httplib::Response& response) {
        // Recovery takes the device id, and no client key is passed.
        const RequestFields fields = readTextFields(request.body, {"email", "deviceId"});
        sendOutcome(response, fields.refusal
                                  ? *fields.refusal
                                  : server.accounts().recoverPassword(fields["email"], fields["deviceId"]));
    });
    http.Get("/ssr/ssr-user/linkData",
             [&server](const httplib::Request& request, httplib::Response& response) {
                 // The inner handler runs only for a valid token and receives the resolved account
                 // id rather than any value from the request.
                 sendForAccount(server.accounts(), request, response, [&server](std::int64_t accountId) {
                     return server.accounts().linkState(accountId);
                 });
             });
    http.Get("/ssr/ssr-user/dueDate",
             [&server](const httplib::Request& request, httplib::Response& response) {
                 sendForAccount(server.accounts(), request, response, [&server](std::int64_t accountId) {
                     return server.accounts().dueDate(accountId);
                 });
             });
}

} // namespace nimbrel::server
