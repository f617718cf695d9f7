/*
 * Declares the recharge cards, whose values equal the numbers the client sends, the payment
 * methods, and their conversions to texts, prices and lengths.
 */
#pragma once

#include "core/settings.h"

#include <optional>
#include <string_view>

namespace nimbrel::server {

// Card numbers as the client sends them in the order path.
enum class RechargeCard { Month = 1, Quarter = 2, Year = 3 };

// Unlike RechargeCard, these enumerators have no fixed values; their wire form is only the text
// from paymentCode.
enum class PaymentMethod { Alipay, Wxpay, Qqpay };

[[nodiscard]] std::optional<RechargeCard> parseRechargeCard(std::string_view number);
[[nodiscard]] std::optional<PaymentMethod> parsePaymentMethod(std::string_view code);

[[nodiscard]] int cardMonths(RechargeCard card);
[[nodiscard]] int cardPrice(RechargeCard card, const CardPrices& prices);
[[nodiscard]] std::string_view cardName(RechargeCard card);
[[nodiscard]] std::string_view paymentCode(PaymentMethod method);
[[nodiscard]] std::string_view paymentLabel(PaymentMethod method);

} // namespace nimbrel::server
