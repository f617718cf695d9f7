#pragma once

#include "core/envelope.h"
#include "services/service_context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel::server {

struct HtmlPage {
    int httpStatus = 200;
    std::string html;
};

enum class PaymentResult { Paid, AlreadyPaid, UnknownOrder };

// Recharge orders and the payment page that confirms them.
class OrderService {
public:
    explicit OrderService(ServiceContext& context) : m_context(context) {}

    // data: the payment page's address. The order id in it is random and unguessable.
    [[nodiscard]] Outcome createOrder(std::int64_t accountId, std::string_view cardNumber,
                                      std::string_view methodCode);
    [[nodiscard]] HtmlPage paymentPage(std::string_view orderId);
    // Extends the due date by the card's period the first time only.
    [[nodiscard]] PaymentResult confirmPayment(std::string_view orderId);

    // Path of the payment page below the server's base address.
    [[nodiscard]] static std::string pagePath(std::string_view orderId);

private:
    ServiceContext& m_context;
};

} // namespace nimbrel::server
