/*
 * Tests the recharge page state against a local ScriptedServer: built-in cards and pay methods,
 * price loading, the choose-then-pay checks, the order path built from card and method, and which
 * order addresses get opened. The server starts once in initTestCase and the account server's base
 * URL points at it, shared by the HTTP manager; init resets the UI and installs a recording URL
 * launcher before every test. Each test builds its own PaymentPageState, and orderCount counts
 * order requests so tests can prove none was sent.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "pages/payment_page_state.h"
#include "shell/app_services.h"
#include "shell/toast.h"
#include "support/log_capture.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"

#include <QTest>

namespace {
// Price request sent by initialize.
const QByteArray kPricePath = "/ssr/app/payMoneyDetail";
// Orders go to this prefix plus "<card number>/<pay code>", for example card number 2 with code
// "wxpay" gives ".../2/wxpay".
const QByteArray kOrderPrefix = "/ssr/ssr-pay-order/rechargeTypeTwo/";

// Card prices in card order, as the page would show them.
QStringList prices(const PaymentPageState& state) {
    QStringList list;
    for (const RechargeCard& card : state.cards())
        list.append(card.price);
    return list;
}
} // namespace

// Prices, choices and orders of the recharge page.
class PaymentPageStateTest : public QObject {
    Q_OBJECT

private:
    // Lives across tests, so request counts are taken as before-and-after differences.
    ScriptedServer m_server;
    // Set anew in each init, so its opened list holds only the current test's launches.
    RecordingUrlLauncher* m_launcher = nullptr;

    // Counts every recorded request under the order prefix, whatever card or method it named.
    [[nodiscard]] qsizetype orderCount() const {
        qsizetype count = 0;
        for (const auto& request : m_server.requests())
            count += request.path.startsWith(kOrderPrefix) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.listen());
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        // The HTTP manager must read the same base URL, or requests would miss the local server.
        QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
    }

    void init() {
        AppServices::resetUi();
        m_launcher = RecordingUrlLauncher::install();
    }

    // Three built-in cards numbered 1 to 3 with their prices, three methods, and nothing chosen at
    // start.
    void builtInCardsAndMethods() {
        PaymentPageState state;
        QCOMPARE(state.cards().size(), 3);
        const QList<std::tuple<QString, QString, int, QString>> expected{
            {"月卡", "month", 1, "12元"}, {"季卡", "quarter", 2, "33元"}, {"年卡", "year", 3, "120元"}};
        for (int i = 0; i < 3; ++i) {
            const RechargeCard& card = state.cards().at(i);
            QCOMPARE(std::tie(card.name, card.priceKey, card.number, card.price), expected.at(i));
        }
        QCOMPARE(state.payMethods(), (QStringList{"支付宝", "微信", "QQ钱包"}));
        QCOMPARE(state.chosenCard(), QString());
        QCOMPARE(state.chosenMethod(), QString());
    }

    void payCodes() {
        QCOMPARE(PaymentPageState::payCode("支付宝"), QString("alipay"));
        QCOMPARE(PaymentPageState::payCode("微信"), QString("wxpay"));
        QCOMPARE(PaymentPageState::payCode("QQ钱包"), QString("qqpay"));
        // Lookup is exact text, so a lower-case variant gives an empty code.
        QCOMPARE(PaymentPageState::payCode("qq钱包"), QString());
    }

    void noticeBandTiming() {
        QCOMPARE(PaymentPageState::noticeVelocity(), 40);
        QCOMPARE(PaymentPageState::noticeGap(), 300);
        QCOMPARE(PaymentPageState::noticePauseMs(), 1000);
        // (500 + 300) px at 40 px/s.
        QCOMPARE(PaymentPageState::noticePassMs(500), 20000);
        // Width 0 still adds the 300 px gap: 300 px at 40 px/s is 7500 ms.
        QCOMPARE(PaymentPageState::noticePassMs(0), 7500);
        QCOMPARE(
            PaymentPageState::noticeText(),
            QString("1.因第三方支付手续费，价格不定期微调，手续费 5% - 10%，敬请谅解 2.支付通道关闭请更换"));
    }

    // Number prices are printed with "元" appended, text prices are kept verbatim including spaces,
    // and a missing, null or object member or a non-object data keeps the built-in price.
    void priceReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("prices");
        QTest::newRow("numbers") << QByteArray(
                                        R"({"statusCode":200,"data":{"month":25,"quarter":60,"year":200}})")
                                 << QStringList{"25元", "60元", "200元"};
        QTest::newRow("texts kept as they are")
            << QByteArray(R"({"statusCode":200,"data":{"month":"9.9","quarter":"三十","year":" 99 "}})")
            << QStringList{"9.9元", "三十元", " 99 元"};
        QTest::newRow("fraction")
            << QByteArray(R"({"statusCode":200,"data":{"month":12.5,"quarter":33,"year":120}})")
            << QStringList{"12.5元", "33元", "120元"};
        QTest::newRow("missing and odd members keep the built-in price")
            << QByteArray(R"({"statusCode":200,"data":{"quarter":40,"year":null,"month":{"a":1}}})")
            << QStringList{"12元", "40元", "120元"};
        QTest::newRow("no data object")
            << QByteArray(R"({"statusCode":200,"data":"cheap"})") << QStringList{"12元", "33元", "120元"};
    }
    void priceReply() {
        QFETCH(QByteArray, body);
        m_server.setJson(kPricePath, body);
        LogCapture log;
        PaymentPageState state;
        // A loading toast shown beforehand lets the test check that handling the reply hides it.
        AppServices::toast().showLoading("busy");
        state.initialize();
        QTRY_VERIFY(log.contains("卡片详情："));
        QTEST(prices(state), "prices");
        QVERIFY(!AppServices::toast().isVisible());
        // The price request carries no query string.
        QCOMPARE(m_server.requestsTo(kPricePath).last().query, QByteArray());
    }

    void priceFailureKeepsTheBuiltInPrices() {
        // An HTTP 500 shows the error toast and leaves every price as built in.
        m_server.setJson(kPricePath, "{}", 500);
        ToastRecorder toasts;
        PaymentPageState state;
        state.initialize();
        QTRY_VERIFY(toasts.shown().contains("error:查询失败！"));
        QCOMPARE(prices(state), (QStringList{"12元", "33元", "120元"}));
    }

    // The card is checked first, so any row without a known card shows the card message even if a
    // method was chosen.
    void payNeedsCardThenMethod_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("bar");
        QTest::newRow("nothing chosen") << ""
                                        << ""
                                        << "请选择卡类型";
        QTest::newRow("method only") << ""
                                     << "微信"
                                     << "请选择卡类型";
        QTest::newRow("card only") << "月卡"
                                   << ""
                                   << "请选择支付方式";
        QTest::newRow("unknown card") << "周卡"
                                      << "微信"
                                      << "请选择卡类型";
    }
    void payNeedsCardThenMethod() {
        QFETCH(QString, card);
        QFETCH(QString, method);
        PaymentPageState state;
        state.chooseCard(card);
        state.chooseMethod(method);
        const qsizetype before = orderCount();
        state.pay();
        QVERIFY(state.isBarVisible());
        QTEST(state.barText(), "bar");
        // The short wait gives an unwanted order request time to arrive before counting.
        QTest::qWait(50);
        QCOMPARE(orderCount(), before);
    }

    void barHides() {
        PaymentPageState state;
        // A 10 ms display time lets the bar hide quickly; pay with nothing chosen shows it.
        state.setBarDisplayMs(10);
        state.pay();
        QVERIFY(state.isBarVisible());
        QTRY_VERIFY(!state.isBarVisible());
    }

    void orderPath_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("year, QQ wallet") << "年卡"
                                         << "QQ钱包" << QByteArray("3/qqpay");
        QTest::newRow("quarter, WeChat") << "季卡"
                                         << "微信" << QByteArray("2/wxpay");
        QTest::newRow("month, Alipay") << "月卡"
                                       << "支付宝" << QByteArray("1/alipay");
    }
    void orderPath() {
        QFETCH(QString, card);
        QFETCH(QString, method);
        QFETCH(QByteArray, path);
        // The reply's data is this address, which the launcher must receive unchanged.
        const QByteArray address = "http://127.0.0.1:1/pay/" + path;
        m_server.setJson(kOrderPrefix + path,
                         "{\"statusCode\":200,\"statusText\":\"ok\",\"data\":\"" + address + "\"}");
        LogCapture log;
        PaymentPageState state;
        state.chooseCard(card);
        state.chooseMethod(method);
        state.pay();
        QTRY_COMPARE(m_launcher->opened, QStringList{QString::fromUtf8(address)});
        QVERIFY(log.lines().contains("创建订单结果：" + QString::fromUtf8(address)));
        // A successful order shows no bar.
        QVERIFY(!state.isBarVisible());
        // The choices stay; another card moves the mark and sends nothing until "支付".
        QCOMPARE(state.chosenCard(), card);
        const qsizetype before = orderCount();
        state.chooseCard("月卡");
        QTest::qWait(50);
        QCOMPARE(orderCount(), before);
    }

    void anAddressThatIsNotAWebPageIsNotOpened() {
        // A file address in the reply is refused with an error toast and nothing is opened, while
        // the card choice stays.
        m_server.setJson(kOrderPrefix + "1/wxpay",
                         R"({"statusCode":200,"statusText":"ok","data":"file:\/\/\/etc/passwd"})");
        ToastRecorder toasts;
        PaymentPageState state;
        state.chooseCard("月卡");
        state.chooseMethod("微信");
        state.pay();
        QTRY_VERIFY(toasts.shown().contains("error:无法打开支付页面，请稍后重试"));
        QVERIFY(m_launcher->opened.isEmpty());
        QCOMPARE(state.chosenCard(), QString("月卡"));
    }

    void aReplyAfterThePageIsGoneIsDropped() {
        ScriptedServer::Reply slow;
        slow.body = R"({"statusCode":200,"data":{"month":1,"quarter":2,"year":3}})";
        // The reply is held for 100 ms so the page is destroyed before it arrives; the 300 ms wait
        // shows no price log follows.
        slow.delayMs = 100;
        m_server.setReply(kPricePath, slow);
        LogCapture log;
        auto state = std::make_unique<PaymentPageState>();
        state->initialize();
        state.reset();
        QTest::qWait(300);
        QVERIFY(!log.contains("卡片详情："));
    }
};

// Runs with a full application object, unlike the GUI-less page lifecycle test.
QTEST_MAIN(PaymentPageStateTest)
#include "payment_page_state_test.moc"
