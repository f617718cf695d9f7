/*
 * Drives the recharge page through the scripted account server set up once for the whole test:
 * each test scripts the price reply (and the order reply where needed), opens "/pay" over the
 * loading screen and checks what is drawn. A recording launcher, installed anew before each test,
 * stands in for opening URLs, so an order can be checked by the address the page opened. The price
 * request failing with status 500 leaves the page on its built-in prices, which most tests use so
 * the card texts are known.
 */
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/toast.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "support/toast_recorder.h"
#include "ui/page_fixture.h"

#include <QTest>

// The recharge page on screen: prices, choices, the red bar and the order.
class PaymentPageTest : public QObject {
    Q_OBJECT

private:
    ClientTestEnvironment m_client;
    // Replaced in init before every test, so the opened list starts empty and counts only that
    // test's orders.
    RecordingUrlLauncher* m_launcher = nullptr;

    // Returns an invalid QColor when the card or its face is not found, so a colour comparison
    // fails instead of dereferencing null.
    static QColor faceOf(const UiHarness& ui, const QString& card) {
        QQuickItem* button = ui.find("card-" + card);
        QQuickItem* face = button ? ui.findIn(button, "cardFace") : nullptr;
        return face ? face->property("color").value<QColor>() : QColor();
    }

private slots:
    void initTestCase() { page_fixture::useAccountServer(m_client); }

    void init() { m_launcher = RecordingUrlLauncher::install(); }

    void builtInPricesWhenTheRequestFails() {
        // A 500 with an empty body: the page shows the failure toast and keeps its built-in prices
        // of 12, 33 and 120.
        m_client.server().setJson("/ssr/app/payMoneyDetail", "{}", 500);
        UiHarness ui;
        ToastRecorder toasts;
        QVERIFY(page_fixture::openPage(ui, "/pay", "PaymentPage"));
        QTRY_VERIFY(toasts.shown().contains("error:查询失败！"));
        for (const QString& text :
             QStringList{"支付", "选择卡类型（Pc、安卓双版本）", "月卡", "季卡", "年卡", "12元", "33元",
                         "120元", "选择支付方式", "支付宝", "微信", "QQ钱包"})
            QVERIFY2(ui.findText(text), qPrintable(text));
        QVERIFY(ui.findText(
            "1.因第三方支付手续费，价格不定期微调，手续费 5% - 10%，敬请谅解 2.支付通道关闭请更换"));
        QQuickItem* pay = ui.find("payButton");
        QCOMPARE(pay->height(), 50.0);
        // The button spans the page less 32 in total width.
        QCOMPARE(pay->width(), ui.currentPage()->width() - 32);
        QCOMPARE(ui.find("card-月卡")->size(), QSizeF(100, 100));
    }

    void serverPricesFollowedByYuan() {
        m_client.server().setJson(
            "/ssr/app/payMoneyDetail",
            R"({"statusCode":200,"statusText":"ok","data":{"month":15,"quarter":"40","year":150}})");
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/pay", "PaymentPage"));
        QTRY_VERIFY(ui.findText("15元"));
        QVERIFY(ui.findText("40元"));
        QVERIFY(ui.findText("150元"));
        // The built-in month price is gone, so the server's prices replaced the defaults rather
        // than being added to them.
        QVERIFY(!ui.findText("12元"));
        // The notice band moves while the page is shown.
        QQuickItem* row = ui.find("noticeRow");
        const qreal start = row->x();
        QTRY_VERIFY(row->x() < start);
        page_fixture::screenshot(ui, "pay-1-page");
    }

    void choicesAndOrder() {
        m_client.server().setJson("/ssr/app/payMoneyDetail", "{}", 500);
        m_client.server().setJson(
            "/ssr/ssr-pay-order/rechargeTypeTwo/3/qqpay",
            R"({"statusCode":200,"statusText":"ok","data":"http:\/\/127.0.0.1:9/pay/order-1"})");
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/pay", "PaymentPage"));

        UiHarness::click(ui.find("payButton"));
        // With no card chosen, pressing pay asks for the card first and does not yet ask for the
        // payment method.
        QVERIFY(ui.findText("请选择卡类型"));
        QVERIFY(!ui.findText("请选择支付方式"));
        page_fixture::screenshot(ui, "pay-2-choose-card");

        UiHarness::click(ui.find("card-年卡"));
        QCOMPARE(faceOf(ui, "年卡"), kYellowColor());
        QCOMPARE(faceOf(ui, "月卡"), QColor("#E0E0E0"));
        UiHarness::click(ui.find("payButton"));
        QVERIFY(ui.findText("请选择支付方式"));

        UiHarness::click(ui.findText("QQ钱包"));
        QVERIFY(ui.findText("QQ钱包")->property("checked").toBool());
        QVERIFY(!ui.findText("微信")->property("checked").toBool());
        UiHarness::click(ui.find("payButton"));
        QTRY_COMPARE(m_launcher->opened, QStringList{"http://127.0.0.1:9/pay/order-1"});
        // The year card paid by QQ wallet is sent as this one order path, exactly once for one
        // press.
        QCOMPARE(m_client.server().requestsTo("/ssr/ssr-pay-order/rechargeTypeTwo/3/qqpay").size(), 1);
        page_fixture::screenshot(ui, "pay-3-chosen");

        // Another card moves the mark and sends nothing.
        UiHarness::click(ui.find("card-季卡"));
        QCOMPARE(faceOf(ui, "季卡"), kYellowColor());
        QCOMPARE(faceOf(ui, "年卡"), QColor("#E0E0E0"));
        // Gives any stray order a moment to be sent; choosing a card alone must not open a second
        // URL.
        QTest::qWait(50);
        QCOMPARE(m_launcher->opened.size(), 1);
    }

    void noticeStopsWhenThePageIsCoveredOrTheWindowMinimised() {
        m_client.server().setJson("/ssr/app/payMoneyDetail", "{}", 500);
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/pay", "PaymentPage"));
        QObject* animation = ui.currentPage()->findChild<QObject*>("noticeAnimation");
        QVERIFY(animation);
        QTRY_VERIFY(animation->property("running").toBool());
        // Nor does it run while the window is minimised or hidden.
        ui.window()->showMinimized();
        QTRY_VERIFY(!animation->property("running").toBool());
        ui.window()->showNormal();
        QTRY_VERIFY(animation->property("running").toBool());
        ui.window()->hide();
        QTRY_VERIFY(!animation->property("running").toBool());
        ui.window()->show();
        QTRY_VERIFY(animation->property("running").toBool());
        // Covering the page with another route must also stop the notice animation.
        QVERIFY(page_fixture::openPage(ui, "/answer", "AnswerPage"));
        QTRY_VERIFY(!animation->property("running").toBool());
    }
};

NIMBREL_UI_TEST_MAIN(PaymentPageTest)
#include "payment_page_test.moc"
