#pragma once

#include "core/clock.h"
#include "orders/recharge_card.h"
#include "storage/database.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbrel::server {

struct Order {
    // Shown on the payment page; the secret order id itself is kept only as a digest.
    std::int64_t number = 0;
    std::int64_t accountId = 0;
    RechargeCard card = RechargeCard::Month;
    PaymentMethod method = PaymentMethod::Alipay;
    int amount = 0;
    Seconds createdAt;
    std::optional<Seconds> paidAt;
};

class OrderStore {
public:
    explicit OrderStore(Database& database) : m_database(database) {}

    // Returns the order number.
    std::int64_t create(std::string_view idDigest, const Order& order);
    [[nodiscard]] std::optional<Order> findByIdDigest(std::string_view idDigest);
    // True only for the call that turned the order from unpaid to paid.
    [[nodiscard]] bool markPaid(std::int64_t number, Seconds paidAt);

private:
    Database& m_database;
};

} // namespace nimbrel::server
