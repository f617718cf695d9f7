/*
 * Maps the card and payment enums to and from their wire texts, and to prices, month counts and
 * display names. The parse functions accept only exact texts and return nothing for anything else.
 * Each switch covers every enumerator and ends in a fallback of 0 or an empty view, which only a
 * value outside the enum reaches.
 */
#include "orders/recharge_card.h"

namespace nimbrel::server {

std::optional<RechargeCard> parseRechargeCard(std::string_view number) {
    // Exact match only: " 1", "01" and "4" all give nullopt.
    if (number == "1") {
        return RechargeCard::Month;
    }
    if (number == "2") {
        return RechargeCard::Quarter;
    }
    if (number == "3") {
        return RechargeCard::Year;
    }
    return std::nullopt;
}

std::optional<PaymentMethod> parsePaymentMethod(std::string_view code) {
    // Case-sensitive: "Alipay" is refused.
    if (code == "alipay") {
        return PaymentMethod::Alipay;
    }
    if (code == "wxpay") {
        return PaymentMethod::Wxpay;
    }
    if (code == "qqpay") {
        return PaymentMethod::Qqpay;
    }
    return std::nullopt;
}

int cardMonths(RechargeCard card) {
    switch (card) {
    case RechargeCard::Month:
        return 1;
    case RechargeCard::Quarter:
        return 3;
    case RechargeCard::Year:
        return 12;
    }
    return 0;
}

// Prices come from the settings' CardPrices; the card only picks the field.
int cardPrice(RechargeCard card, const CardPrices& prices) {
    switch (card) {
    case RechargeCard::Month:
        return prices.month;
    case RechargeCard::Quarter:
        return prices.quarter;
    case RechargeCard::Year:
        return prices.year;
    }
    return 0;
}

std::string_view cardName(RechargeCard card) {
    switch (card) {
    case RechargeCard::Month:
        return "月卡";
    case RechargeCard::Quarter:
        return "季卡";
    case RechargeCard::Year:
        return "年卡";
    }
    return "";
}

// The inverse of parsePaymentMethod: parsing the code returned for a method gives that method
// back.
std::string_view paymentCode(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::Alipay:
        return "alipay";
    case PaymentMethod::Wxpay:
        return "wxpay";
    case PaymentMethod::Qqpay:
        return "qqpay";
    }
    return "";
}

std::string_view paymentLabel(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::Alipay:
        return "支付宝";
    case PaymentMethod::Wxpay:
        return "微信";
    case PaymentMethod::Qqpay:
        return "QQ钱包";
    }
    return "";
}

} // namespace nimbrel::server
