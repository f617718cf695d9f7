/*
 * Tests the order routes. Each card and method pair creates a payment page at its own address,
 * unknown cards or methods are refused, and confirming a page moves the due date exactly once.
 * Pages escape what they show, send restrictive headers and keep their ids out of the log.
 * OrderTest signs up a buyer in SetUp and keeps the token, which every helper uses. PricesTest
 * overrides the configured prices through adjustSettings and otherwise reuses the same fixture.
 */
#include "core/time_text.h"
#include "test_server.h"

#include <regex>
#include <set>

namespace nimbrel::server::testing {
namespace {

class OrderTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_token = signUp("buyer@gmail.com");
    }

    // Returns the whole reply, so tests can inspect refused orders as well as created ones.
    Reply createOrder(const std::string& card, const std::string& method) {
        return get("/ssr/ssr-pay-order/rechargeTypeTwo/" + card + "/" + method, m_token);
    }

    // When the order is refused, the EXPECT records the failure and the helper returns an empty
    // string instead of throwing, so the calling test carries on.
    std::string orderUrl(const std::string& card, const std::string& method) {
        const Reply reply = createOrder(card, method);
        EXPECT_EQ(reply.statusCode(), 200) << reply.body;
        return reply.data().is_string() ? reply.data().get<std::string>() : std::string();
    }

    std::string dueDate() { return get("/ssr/ssr-user/dueDate", m_token).data().get<std::string>(); }

    std::string m_token;
};

TEST_F(OrderTest, EveryCardAndMethodGivesItsOwnPaymentPage) {
    // A page address is the server base, then /ssr/pay/, then exactly 32 lowercase hex digits;
    // regex_match must match the whole string.
    const std::regex pageAddress(baseUrl() + "/ssr/pay/[0-9a-f]{32}");
    std::set<std::string> urls;
    for (const char* card : {"1", "2", "3"}) {
        for (const char* method : {"alipay", "wxpay", "qqpay"}) {
            const std::string url = orderUrl(card, method);
            EXPECT_TRUE(std::regex_match(url, pageAddress)) << url;
            urls.insert(url);
        }
    }
    // Three cards times three methods gives nine addresses, all distinct, so no pair reuses
    // another pair's page.
    EXPECT_EQ(urls.size(), 9u);
}

// Cards "0", "4", "month", "" and "01" show that only the exact texts "1", "2" and "3" are cards,
// and "ALIPAY" shows that methods are case-sensitive.
TEST_F(OrderTest, UnknownCardOrMethodGets500) {
    const struct {
        const char* card;
        const char* method;
        const char* message;
    } cases[] = {
        {"0", "alipay", "不支持的卡类型"},     {"4", "alipay", "不支持的卡类型"},
        {"month", "alipay", "不支持的卡类型"}, {"", "alipay", "不支持的卡类型"},
        {"01", "alipay", "不支持的卡类型"},    {"1", "paypal", "不支持的支付方式"},
        {"1", "ALIPAY", "不支持的支付方式"},   {"1", "", "不支持的支付方式"},
    };
    for (const auto& c : cases) {
        const Reply reply = createOrder(c.card, c.method);
        EXPECT_EQ(reply.statusCode(), 500) << c.card << "/" << c.method;
        EXPECT_EQ(reply.statusText(), c.message) << c.card << "/" << c.method;
    }
    // Without the method segment no route matches, so the HTTP layer answers 404 instead of the
    // application's 500 envelope.
    EXPECT_EQ(get("/ssr/ssr-pay-order/rechargeTypeTwo/1", m_token).httpStatus, 404);
}

TEST_F(OrderTest, PaymentMovesTheDueDateOnce) {
    const struct {
        const char* card;
        int months;
        const char* amount;
    } cases[] = {{"1", 1, "12元"}, {"2", 3, "33元"}, {"3", 12, "120元"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // Read at the start of each case, because each case builds on the payment made by the one
        // before.
        const Seconds dueBefore = account("buyer@gmail.com").dueAt;
        const std::string url = orderUrl(c.card, "alipay");

        const Reply page = getUrl(url);
        EXPECT_EQ(page.httpStatus, 200);
        EXPECT_NE(page.body.find(c.amount), std::string::npos);
        EXPECT_NE(page.body.find("确认支付"), std::string::npos);
        EXPECT_EQ(account("buyer@gmail.com").dueAt, dueBefore) << "opening the page pays nothing";

        const Reply confirmed = postUrl(url + "/confirm", "");
        EXPECT_EQ(confirmed.httpStatus, 303);
        // The expected date adds calendar months to the old due date; card "2", for example, adds
        // 3.
        const Seconds dueAfter = addCalendarMonths(dueBefore, c.months);
        EXPECT_EQ(account("buyer@gmail.com").dueAt, dueAfter);
        EXPECT_EQ(dueDate(), formatLocalDateTime(dueAfter));

        // Again, by a reload or a second tab: nothing more.
        EXPECT_EQ(postUrl(url + "/confirm", "").httpStatus, 303);
        EXPECT_EQ(account("buyer@gmail.com").dueAt, dueAfter);
        const Reply paidPage = getUrl(url);
        EXPECT_NE(paidPage.body.find("支付成功"), std::string::npos);
        EXPECT_EQ(paidPage.body.find("<form"), std::string::npos);
    }
    // 2024-02-01 10:00 + 1 month + 3 months + 12 months.
    EXPECT_EQ(dueDate(), "2025-06-01 10:00:00");
}

TEST_F(OrderTest, RenewalAfterExpiryCountsFromNow) {
    m_clock.advance(std::chrono::days{20}); // the one-day trial is long over, the login still lives
    const std::string url = orderUrl("1", "wxpay");
    ASSERT_EQ(postUrl(url + "/confirm", "").httpStatus, 303);
    // The trial expired, so the month counts from the current clock time and not from the old due
    // date.
    EXPECT_EQ(account("buyer@gmail.com").dueAt, addCalendarMonths(m_clock.now(), 1));
    EXPECT_EQ(get("/ssr/ssr-user/linkData", m_token).data()["code"], "0");
}

TEST_F(OrderTest, UnknownOrdersGet404Pages) {
    const std::string url = orderUrl("1", "qqpay");
    const std::string id = url.substr(url.rfind('/') + 1);
    std::string otherId = id;
    // otherId differs from the real id only in its first character, which becomes 'b' if it was
    // 'a' and 'a' otherwise, so it stays well formed but names no order.
    otherId[0] = otherId[0] == 'a' ? 'b' : 'a';
    // The bad ids are a changed id, one digit short (31), one digit long (33), one with a non-hex
    // prefix, and a traversal path.
    for (const std::string& bad :
         std::vector<std::string>{otherId, id.substr(1), id + "0", std::string("ZZ") + id.substr(2),
                                  std::string("../../etc/passwd")}) {
        const Reply page = get("/ssr/pay/" + bad);
        EXPECT_EQ(page.httpStatus, 404) << bad;
        // The page body is checked only for ids without a slash; for the traversal path only the
        // status is checked.
        if (bad.find('/') == std::string::npos) {
            EXPECT_NE(page.body.find("订单不存在"), std::string::npos);
        }
        httplib::Client client("127.0.0.1", m_server->port());
        const auto confirmed =
            client.Post("/ssr/pay/" + bad + "/confirm", "", "application/x-www-form-urlencoded");
        EXPECT_EQ(confirmed->status, 404) << bad;
    }
    // No confirm paid anything, and the clock never moved, so the due date is still the sign-up
    // trial: now plus one day.
    EXPECT_EQ(account("buyer@gmail.com").dueAt, m_clock.now() + std::chrono::days{1});
}

TEST_F(OrderTest, PageEscapesWhatItShowsAndSendsSafeHeaders) {
    // The address holds every character the page must escape: angle brackets, single and double
    // quotes, and an ampersand.
    const std::string email = "x<script>alert('1')</script>&\"@gmail.com";
    server().accounts().putAccount(email, "secret-1", "", std::chrono::days{1});
    m_token = logIn(email, "secret-1");
    const Reply page = getUrl(orderUrl("1", "alipay"));
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("x&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;&amp;&quot;@gmail.com"),
              std::string::npos);

    // A missing header yields an empty string, so the checks below fail as plain mismatches
    // instead of dereferencing end().
    auto header = [&page](const char* name) {
        const auto found = page.headers.find(name);
        return found == page.headers.end() ? std::string() : found->second;
    };
    EXPECT_NE(header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(header("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(OrderTest, LogNeverShowsOrderIds) {
    const std::string url = orderUrl("2", "alipay");
    ASSERT_EQ(postUrl(url + "/confirm", "").httpStatus, 303);
    const std::string id = url.substr(url.rfind('/') + 1);
    stopServer(); // request lines are logged after the answer; stopping waits for them
    EXPECT_EQ(m_log.text().find(id), std::string::npos);
    // The confirm request is still logged, with its id replaced by ***.
    EXPECT_NE(m_log.text().find("/ssr/pay/***/confirm"), std::string::npos);
}

class PricesTest : public OrderTest {
protected:
    // Month, quarter and year cards cost 15, 40 and 150; card "2" is the three-month card, so its
    // page should show 40.
    void adjustSettings(ServerSettings& settings) override { settings.prices = CardPrices{15, 40, 150}; }
};

TEST_F(PricesTest, OrdersChargeTheConfiguredPrice) {
    EXPECT_NE(getUrl(orderUrl("2", "alipay")).body.find("40元"), std::string::npos);
    const Reply prices = get("/ssr/app/payMoneyDetail", m_token);
    EXPECT_EQ(prices.data(), (nlohmann::json{{"month", 15}, {"quarter", 40}, {"year", 150}}));
}

} // namespace
} // namespace nimbrel::server::testing
