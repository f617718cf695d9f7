/*
 * Creates recharge orders and serves and confirms their payment pages. createOrder makes a random
 * order id, stores only its digest along with the price taken from the settings, and returns the
 * page's address. paymentPage and confirmPayment later receive that id from the address, digest it
 * again, and look up the order and its account under the storage lock. confirmPayment marks the
 * order paid and moves the account's due date in one transaction, so a second confirmation finds
 * the order already paid and writes nothing.
 */
#include "services/order_service.h"

#include "core/time_text.h"
#include "crypto/secret_digest.h"
#include "crypto/secure_random.h"
#include "orders/payment_page.h"

#include <algorithm>

namespace nimbrel::server {

namespace {

constexpr std::size_t kOrderIdBytes = 16;

// Accepts exactly 32 lower-case hex characters, which is 16 bytes at two characters each. Any
// other text is turned away before the lock is taken or the database is touched.
bool looksLikeOrderId(std::string_view id) {
    return id.size() == kOrderIdBytes * 2 &&
           std::ranges::all_of(id, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::string OrderService::pagePath(std::string_view orderId) {
    // The id is appended as given. Callers pass only ids that came from randomHex or that passed
    // looksLikeOrderId.
    return "/ssr/pay/" + std::string(orderId);
}

Outcome OrderService::createOrder(std::int64_t accountId, std::string_view cardNumber,
                                  std::string_view methodCode) {
    // Both the card and the method are checked before an id is drawn or the lock is taken, so a
    // refused request leaves nothing behind.
    const auto card = parseRechargeCard(cardNumber);
    if (!card) {
        return failure("不支持的卡类型");
    }
    const auto method = parsePaymentMethod(methodCode);
    if (!method) {
        return failure("不支持的支付方式");
    }
    // The plain id appears only in the returned address. The table keeps its digest, so the page
    // can be found only by someone holding the address.
    const std::string orderId = randomHex(kOrderIdBytes);
    const auto lock = m_context.storage.lock();
    // A single insert needs no Transaction. The number 0 is ignored because the store lets SQLite
    // assign the order number, which it then returns.
    const std::int64_t number = m_context.storage.orders().create(
        secretDigest(orderId),
        Order{0, accountId, *card, *method, cardPrice(*card, m_context.settings.prices), m_context.clock(),
              std::nullopt});
    m_context.log.line("order " + std::to_string(number) + " created");
    return success(m_context.settings.publicBaseUrl + pagePath(orderId));
}

HtmlPage OrderService::paymentPage(std::string_view orderId) {
    // A malformed id gets the same 404 page as an unknown order.
    if (!looksLikeOrderId(orderId)) {
        return HtmlPage{404, orderNotFoundHtml()};
    }
    const auto lock = m_context.storage.lock();
    const auto order = m_context.storage.orders().findByIdDigest(secretDigest(orderId));
    // An order whose account no longer exists is treated as not found.
    const auto account = order ? m_context.storage.accounts().findById(order->accountId) : std::nullopt;
    if (!order || !account) {
        return HtmlPage{404, orderNotFoundHtml()};
    }
    const std::string dueDateText = formatLocalDateTime(account->dueAt);
    // The confirm path is built from the id the caller presented, so the form posts back to the
    // same secret address.
    const std::string confirmPath = pagePath(orderId) + "/confirm";
    return HtmlPage{200, paymentPageHtml(PaymentPageView{
                             order->number, account->email, order->card, order->method, order->amount,
                             order->paidAt.has_value(), dueDateText, confirmPath})};
}

PaymentResult OrderService::confirmPayment(std::string_view orderId) {
    if (!looksLikeOrderId(orderId)) {
        // Nothing is opened for a malformed id.
        return PaymentResult::UnknownOrder;
    }
    const auto lock = m_context.storage.lock();
    // Opened after the lock, so the lookup, markPaid and setDueAt commit together, or else roll
    // back when the function returns early.
    Transaction transaction(m_context.storage.database());
    const auto order = m_context.storage.orders().findByIdDigest(secretDigest(orderId));
    const auto account = order ? m_context.storage.accounts().findById(order->accountId) : std::nullopt;
    if (!order || !account) {
        return PaymentResult::UnknownOrder;
    }
    const Seconds now = m_context.clock();
    // markPaid succeeds only if the order is still unpaid. A repeated confirmation returns here,
    // and the transaction's destructor rolls back, leaving the due date untouched.
    if (!m_context.storage.orders().markPaid(order->number, now)) {
        return PaymentResult::AlreadyPaid;
    }
    // Time left is kept: the card's period starts at the later of now and the current due date.
    const Seconds dueAt = addCalendarMonths(std::max(now, account->dueAt), cardMonths(order->card));
    m_context.storage.accounts().setDueAt(account->id, dueAt);
    transaction.commit();
    m_context.log.line("order " + std::to_string(order->number) + " paid; due date now " +
                       formatLocalDateTime(dueAt));
    return PaymentResult::Paid;
}

} // namespace nimbrel::server
