#include "backend/vpn_service.h"

#include "backend/backend_events.h"
#include "backend/http_manager.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <QPointer>
#include <QUrl>

#include <memory>

namespace {
const QString kGenericFailureText = QStringLiteral("请求失败，请稍后重试");

// A value placed in a path stays one segment: "/", "?", "#", "%" and dots are encoded, so a stored
// identifier cannot change which endpoint is called.
QString pathSegment(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(), QByteArray(".")));
}

bool isNumber200(const QJsonObject& envelope) {
    const QJsonValue code = envelope.value(QStringLiteral("statusCode"));
    return code.isDouble() && code.toDouble() == 200;
}

// The busy state of one request. If the page closes before the answer (which is then dropped),
// the busy state ends with it.
class Busy {
public:
    Busy(QObject* context, const QString& text) : m_text(text) {
        BackendEvents& events = AppServices::backendEvents();
        emit events.busyStarted(text);
        if (context) {
            m_pageClosed = QObject::connect(context, &QObject::destroyed, &events,
                                            [text] { emit AppServices::backendEvents().busyEnded(text); });
        }
    }
    ~Busy() { QObject::disconnect(m_pageClosed); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    // The answer arrived: closing the page no longer concerns this busy state.
    void release() { QObject::disconnect(m_pageClosed); }
    void end() {
        release();
        emit AppServices::backendEvents().busyEnded(m_text);
    }

private:
    QString m_text;
    QMetaObject::Connection m_pageClosed;
};

// A failure with the failure's "statusText"; nothing for a failure reported as nothing.
void reportFailure(const std::optional<QJsonObject>& failure) {
    if (!failure)
        return;
    const QJsonValue text = failure->value(QStringLiteral("statusText"));
    emit AppServices::backendEvents().requestFailed(text.isString() ? text.toString() : kGenericFailureText);
}

// A request with a busy text: on success the busy state ends before the success step; the failure
// takes its place on failure.
void getWithBusyText(QObject* context, const QString& path, const QString& busyText,
                     std::function<void(const QJsonObject&)> onSuccess) {
    auto busy = std::make_shared<Busy>(context, busyText);
    AppServices::http().get(
        context, path, QVariantMap(),
        [busy, onSuccess = std::move(onSuccess)](const QJsonObject& envelope) {
            busy->end();
            onSuccess(envelope);
        },
        [busy](const std::optional<QJsonObject>& failure) {
            if (!failure) {
                busy->end();
                return;
            }
            // The failure's message takes the busy state's place.
            busy->release();
            reportFailure(failure);
        });
}
} // namespace

void VpnService::linkData(QObject* context, std::function<void(const QJsonValue& data)> onData) {
    AppServices::http().get(
        context, QStringLiteral("/ssr-user/linkData"), QVariantMap(),
        [onData = std::move(onData)](const QJsonObject& envelope) {
            onData(envelope.value(QStringLiteral("data")));
        },
        [](const std::optional<QJsonObject>&) { logLine(QStringLiteral("连接报错")); });
}

void VpnService::v2rayInfo(const QString& lineId, QObject* context,
                           std::function<void(const QJsonObject& envelope)> onResult) {
    getWithBusyText(context, QStringLiteral("/ssr-line/v2rayWinInfo/") + pathSegment(lineId),
                    QStringLiteral("线路信息查询中..."), std::move(onResult));
}

void VpnService::rechargeTypeTwo(int cardNumber, const QString& payMethod, QObject* context,
                                 std::function<void(const QJsonValue& data)> onData) {
    const QString path = QStringLiteral("/ssr-pay-order/rechargeTypeTwo/") + QString::number(cardNumber) +
                         QLatin1Char('/') + pathSegment(payMethod);
    getWithBusyText(context, path, QStringLiteral("创建订单中..."),
                    [onData = std::move(onData)](const QJsonObject& envelope) {
                        if (isNumber200(envelope))
                            onData(envelope.value(QStringLiteral("data")));
                    });
}

void VpnService::getVpnLines(QObject* context, std::function<void(const QJsonValue& data)> onData) {
    getWithBusyText(context, QStringLiteral("/ssr-line/lines"), QStringLiteral("正在查询线路信息中..."),
                    [onData = std::move(onData)](const QJsonObject& envelope) {
                        if (isNumber200(envelope))
                            onData(envelope.value(QStringLiteral("data")));
                    });
}

void VpnService::dueDate(QObject* context, std::function<void(const QJsonValue& data)> onData) {
    AppServices::http().get(
        context, QStringLiteral("/ssr-user/dueDate"), QVariantMap(),
        [onData = std::move(onData)](const QJsonObject& envelope) {
            onData(envelope.value(QStringLiteral("data")));
        },
        reportFailure);
}
