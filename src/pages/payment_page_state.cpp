/*
 * Drives the recharge page. The built-in cards show fixed prices until initialize asks the server
 * for current ones and applyPrices overwrites the ones it finds. The view sets a chosen card name
 * and a chosen payment label. pay checks both, then places an order through VpnService and opens
 * the returned address in the browser. Missing choices are reported through a short-lived bar that
 * m_barTimer hides. The scrolling notice's text, speed and timing are static, so QML can compute
 * the notice's animation without any state.
 */
#include "pages/payment_page_state.h"

#include "backend/http_manager.h"
#include "backend/json_text.h"
#include "backend/vpn_service.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <algorithm>
#include <cmath>

namespace {
struct PayMethod {
    QString shown;
    QString code;
};

// Pairs each label the view shows with the code sent with an order. payMethods and payCode both
// read this table, so the labels offered and the labels accepted always match.
const QList<PayMethod>& payMethodTable() {
    static const QList<PayMethod> table{{QStringLiteral("支付宝"), QStringLiteral("alipay")},
                                        {QStringLiteral("微信"), QStringLiteral("wxpay")},
                                        {QStringLiteral("QQ钱包"), QStringLiteral("qqpay")}};
    return table;
}

// These prices stay on screen if the price request fails or leaves out a card's member.
QList<RechargeCard> builtInCards() {
    return {{QStringLiteral("月卡"), QStringLiteral("month"), 1, QStringLiteral("12元")},
            {QStringLiteral("季卡"), QStringLiteral("quarter"), 2, QStringLiteral("33元")},
            {QStringLiteral("年卡"), QStringLiteral("year"), 3, QStringLiteral("120元")}};
}
} // namespace

PaymentPageState::PaymentPageState(QObject* parent) : QObject(parent), m_cards(builtInCards()) {
    m_barTimer.setSingleShot(true);
    connect(&m_barTimer, &QTimer::timeout, this, [this] {
        m_barVisible = false;
        emit barChanged();
    });
}

// Each card is wrapped as a QVariant so QML receives the list as a plain array.
QVariantList PaymentPageState::cardsForView() const {
    QVariantList list;
    for (const RechargeCard& card : m_cards)
        list.append(QVariant::fromValue(card));
    return list;
}

QStringList PaymentPageState::payMethods() {
    QStringList shown;
    for (const PayMethod& method : payMethodTable())
        shown.append(method.shown);
    return shown;
}

// Matching is exact on the shown label. An empty or unchosen method finds no entry and returns
// empty, which pay treats as no choice.
QString PaymentPageState::payCode(const QString& method) {
    for (const PayMethod& entry : payMethodTable()) {
        if (entry.shown == method)
            return entry.code;
    }
    return {};
}

// An unchanged value emits nothing, so QML bindings writing the same name back do not loop.
void PaymentPageState::chooseCard(const QString& name) {
    if (m_chosenCard == name)
        return;
    m_chosenCard = name;
    emit chosenCardChanged();
}

void PaymentPageState::chooseMethod(const QString& method) {
    if (m_chosenMethod == method)
        return;
    m_chosenMethod = method;
    emit chosenMethodChanged();
}

QString PaymentPageState::noticeText() {
    return QStringLiteral(
        "1.因第三方支付手续费，价格不定期微调，手续费 5% - 10%，敬请谅解 2.支付通道关闭请更换");
}

// The text must travel its own width plus the gap. For example, a width of 500 gives (500 + 300) *
// 1000 / 40 = 20000 ms. A negative width counts as 0, giving 7500 ms.
int PaymentPageState::noticePassMs(qreal textWidth) {
    const qreal distance = std::max<qreal>(textWidth, 0) + noticeGap();
    return static_cast<int>(std::lround(distance * 1000.0 / noticeVelocity()));
}

void PaymentPageState::initialize() {
    payMoneyDetail();
}

void PaymentPageState::payMoneyDetail() {
    AppServices::http().get(
        this, kPricePath, {}, [this](const QJsonObject& envelope) { applyPrices(envelope); },
        [](const std::optional<QJsonObject>&) {
            AppServices::toast().showError(QStringLiteral("查询失败！"));
        });
}

// Dismissing the toast clears any earlier failure toast once prices do arrive. cardsChanged is
// emitted at most once, and only when at least one card took a price.
void PaymentPageState::applyPrices(const QJsonObject& envelope) {
    AppServices::toast().dismiss();
    logLine(QStringLiteral("卡片详情：") + jsonText(envelope));
    const QJsonObject data = envelope.value(QStringLiteral("data")).toObject();
    bool changed = false;
    for (RechargeCard& card : m_cards) {
        const QJsonValue price = data.value(card.priceKey);
        // A missing or odd member keeps the built-in price.
        if (!price.isString() && !price.isDouble())
            continue;
        card.price = jsonText(price) + QStringLiteral("元");
        changed = true;
    }
    if (changed)
        emit cardsChanged();
}

// The card is checked before the method, so with neither chosen the bar asks for the card.
void PaymentPageState::pay() {
    const auto card = std::find_if(m_cards.cbegin(), m_cards.cend(),
                                   [this](const RechargeCard& c) { return c.name == m_chosenCard; });
    if (card == m_cards.cend()) {
        showBar(QStringLiteral("请选择卡类型"));
        return;
    }
    const QString code = payCode(m_chosenMethod);
    if (code.isEmpty()) {
        showBar(QStringLiteral("请选择支付方式"));
        return;
    }
    // The order takes the card's number, not its name. The reply's data is turned into text and
    // used as the payment address.
    VpnService::rechargeTypeTwo(card->number, code, this, [this](const QJsonValue& data) {
        const QString address = jsonText(data);
        logLine(QStringLiteral("创建订单结果：") + address);
        openPaymentPage(address);
    });
}

void PaymentPageState::openPaymentPage(const QString& address) {
    if (!AppServices::urlLauncher().openUrl(address))
        AppServices::toast().showError(QStringLiteral("无法打开支付页面，请稍后重试"));
}

// Restarting the timer gives a repeated or new bar its full display time again.
void PaymentPageState::showBar(const QString& text) {
    m_barText = text;
    m_barVisible = true;
    m_barTimer.start(m_barDisplayMs);
    emit barChanged();
}
