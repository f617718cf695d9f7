/*
 * Stores recharge orders keyed by the digest of their secret id. create inserts an unpaid order
 * and returns the number SQLite assigns. findByIdDigest reads an order back and converts its card
 * and method to their enums, and markPaid sets the payment time only once.
 */
#include "storage/order_store.h"

namespace nimbrel::server {

namespace {

std::int64_t toNumber(Seconds time) {
    return time.time_since_epoch().count();
}

Seconds toTime(std::int64_t number) {
    return Seconds{std::chrono::seconds{number}};
}

} // namespace

std::int64_t OrderStore::create(std::string_view idDigest, const Order& order) {
    m_database
        .query("INSERT INTO orders (id_digest, account_id, card, method, amount, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               idDigest, order.accountId, static_cast<int>(order.card), paymentCode(order.method),
               order.amount, toNumber(order.createdAt))
        .run();
    return m_database.lastInsertId();
}

std::optional<Order> OrderStore::findByIdDigest(std::string_view idDigest) {
    Statement statement = m_database.query("SELECT number, account_id, card, method, amount, created_at, "
                                           "paid_at FROM orders WHERE id_digest = ?1",
                                           idDigest);
    if (!statement.step()) {
        return std::nullopt;
    }
    // The stored integer is turned back into decimal text so that it passes through the same
    // parser as request input.
    const auto card = parseRechargeCard(std::to_string(statement.integer(2)));
    const auto method = parsePaymentMethod(statement.text(3));
    if (!card || !method) {
        // A row that neither parser accepts throws rather than becoming a default card or method.
        throw DatabaseError("order " + std::to_string(statement.integer(0)) +
                            " has an unknown card or method");
    }
    Order order{statement.integer(0),
                statement.integer(1),
                *card,
                *method,
                static_cast<int>(statement.integer(4)),
                toTime(statement.integer(5)),
                std::nullopt};
    // A NULL paid_at means unpaid and stays nullopt.
    if (!statement.isNull(6)) {
        order.paidAt = toTime(statement.integer(6));
    }
    return order;
}

bool OrderStore::markPaid(std::int64_t number, Seconds paidAt) {
    m_database
        .query("UPDATE orders SET paid_at = ?1 WHERE number = ?2 AND paid_at IS NULL", toNumber(paidAt),
               number)
        .run();
    return m_database.changes() == 1;
}

} // namespace nimbrel::server
