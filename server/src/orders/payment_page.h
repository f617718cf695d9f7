#pragma once

#include "orders/recharge_card.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel::server {

struct PaymentPageView {
    std::int64_t orderNumber = 0;
    std::string_view email;
    RechargeCard card = RechargeCard::Month;
    PaymentMethod method = PaymentMethod::Alipay;
    int amount = 0;
    bool paid = false;
    std::string_view dueDateText;
    // Where the confirm button posts to.
    std::string_view confirmPath;
};

// Every value from the view is HTML-escaped.
[[nodiscard]] std::string paymentPageHtml(const PaymentPageView& view);
[[nodiscard]] std::string orderNotFoundHtml();

} // namespace nimbrel::server
