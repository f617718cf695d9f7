#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One recharge card: its name, the member of the price reply, the number sent with an order, and
// the price shown.
struct RechargeCard {
    QString name;
    QString priceKey;
    int number = 0;
    QString price;
};

// The recharge page: card prices from the server, the chosen card and payment method, and the
// order that opens the payment page in the browser.
class PaymentPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cardsForView NOTIFY cardsChanged)
    Q_PROPERTY(QStringList payMethods READ payMethods CONSTANT)
    Q_PROPERTY(QString chosenCard READ chosenCard WRITE chooseCard NOTIFY chosenCardChanged)
    Q_PROPERTY(QString chosenMethod READ chosenMethod WRITE chooseMethod NOTIFY chosenMethodChanged)
    Q_PROPERTY(bool barVisible READ isBarVisible NOTIFY barChanged)
    Q_PROPERTY(QString barText READ barText NOTIFY barChanged)
    Q_PROPERTY(QString noticeText READ noticeText CONSTANT)
    Q_PROPERTY(int noticeVelocity READ noticeVelocity CONSTANT)
    Q_PROPERTY(int noticeGap READ noticeGap CONSTANT)
    Q_PROPERTY(int noticePauseMs READ noticePauseMs CONSTANT)

public:
    static inline const QString kPricePath = QStringLiteral("/app/payMoneyDetail");
    static constexpr int kBarDisplayMs = 2000;

    explicit PaymentPageState(QObject* parent = nullptr);

    [[nodiscard]] const QList<RechargeCard>& cards() const { return m_cards; }
    [[nodiscard]] QVariantList cardsForView() const;
    [[nodiscard]] static QStringList payMethods();
    [[nodiscard]] QString chosenCard() const { return m_chosenCard; }
    [[nodiscard]] QString chosenMethod() const { return m_chosenMethod; }
    void chooseCard(const QString& name);
    void chooseMethod(const QString& method);
    [[nodiscard]] bool isBarVisible() const { return m_barVisible; }
    [[nodiscard]] QString barText() const { return m_barText; }
    void setBarDisplayMs(int ms) { m_barDisplayMs = ms; }

    // The scrolling notice: its text, speed in logical pixels per second, the gap before it
    // repeats and the pause after each pass.
    [[nodiscard]] static QString noticeText();
    [[nodiscard]] static int noticeVelocity() { return 40; }
    [[nodiscard]] static int noticeGap() { return 300; }
    [[nodiscard]] static int noticePauseMs() { return 1000; }
    // How long one pass of a text this wide takes.
    Q_INVOKABLE static int noticePassMs(qreal textWidth);

    // Page start: asks for the prices.
    Q_INVOKABLE void initialize();
    // The "支付" button.
    Q_INVOKABLE void pay();

    // Payment code of a method shown ("支付宝" -> "alipay"); empty for an unknown one.
    [[nodiscard]] static QString payCode(const QString& method);

signals:
    void cardsChanged();
    void chosenCardChanged();
    void chosenMethodChanged();
    void barChanged();

private:
    void payMoneyDetail();
    void applyPrices(const QJsonObject& envelope);
    void showBar(const QString& text);
    void openPaymentPage(const QString& address);

    QList<RechargeCard> m_cards;
    QString m_chosenCard;
    QString m_chosenMethod;
    bool m_barVisible = false;
    QString m_barText;
    int m_barDisplayMs = kBarDisplayMs;
    QTimer m_barTimer;
};
