/*
 * Gives a network reply separate connect and receive limits, each a single-shot timer owned by the
 * reply; whichever fires first records its kind on the reply and aborts it.
 */
#include "utils/reply_timeouts.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
constexpr const char* kTimeoutProperty = "nimbrelTimeoutKind";

QTimer* makeTimer(QNetworkReply* reply, int ms, TimeoutKind kind) {
    // Parented to the reply, so the timer goes away with it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, kind] {
        // Set before abort() so the kind is already there when the aborted reply reports its end.
        reply->setProperty(kTimeoutProperty, static_cast<int>(kind));
        reply->abort();
    });
    return timer;
}
} // namespace

void armTimeouts(QNetworkReply* reply, int connectMs, int receiveMs) {
    QTimer* connectTimer = makeTimer(reply, connectMs, TimeoutKind::Connect);
    QTimer* receiveTimer = makeTimer(reply, receiveMs, TimeoutKind::Receive);
    connectTimer->start();
    // Each new connection attempt gets a fresh connect window.
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, connectTimer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    });
    // Restarted by every chunk, so the receive limit bounds silence between chunks, not the whole
    // download.
    QObject::connect(reply, &QNetworkReply::readyRead, receiveTimer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::finished, reply, [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->stop();
    });
}

TimeoutKind timeoutKindOf(const QNetworkReply* reply) {
    const QVariant kind = reply->property(kTimeoutProperty);
    // No property means neither timer fired: None.
    return kind.isValid() ? static_cast<TimeoutKind>(kind.toInt()) : TimeoutKind::None;
}
