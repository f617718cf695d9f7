#include "http/route_helpers.h"
#include "http/routes.h"

namespace nimbrel::server {

void addOrderRoutes(httplib::Server& http, AccountServer& server) {
    http.Get("/ssr/ssr-pay-order/rechargeTypeTwo/([^/]*)/([^/]*)",
             [&server](const httplib::Request& request, httplib::Response& response) {
                 const std::string card = request.matches[1];
                 const std::string method = request.matches[2];
                 sendForAccount(server.accounts(), request, response, [&](std::int64_t accountId) {
                     return server.orders().createOrder(accountId, card, method);
                 });
             });
    // The payment pages are opened in the browser: the unguessable order id in the path is their key.
    http.Get("/ssr/pay/([^/]+)", [&server](const httplib::Request& request, httplib::Response& response) {
        sendHtml(response, server.orders().paymentPage(request.matches[1].str()));
    });
    http.Post("/ssr/pay/([^/]+)/confirm",
              [&server](const httplib::Request& request, httplib::Response& response) {
                  const std::string orderId = request.matches[1];
                  if (server.orders().confirmPayment(orderId) == PaymentResult::UnknownOrder) {
                      sendHtml(response, server.orders().paymentPage(orderId));
                      return;
                  }
                  // Back to the page, so a reload does not post again.
                  response.set_redirect(OrderService::pagePath(orderId), 303);
              });
}

} // namespace nimbrel::server
