#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

class QObject;

// The account-server requests about lines, the running link and orders. Each starts its request
// through the services' request manager and returns at once; callbacks are dropped when context is gone.
class VpnService {
public:
    VpnService() = delete;

    static void linkData(QObject* context, std::function<void(const QJsonValue& data)> onData);
    static void v2rayInfo(const QString& lineId, QObject* context,
                          std::function<void(const QJsonObject& envelope)> onResult);
    static void rechargeTypeTwo(int cardNumber, const QString& payMethod, QObject* context,
                                std::function<void(const QJsonValue& data)> onData);
    static void getVpnLines(QObject* context, std::function<void(const QJsonValue& data)> onData);
    static void dueDate(QObject* context, std::function<void(const QJsonValue& data)> onData);
};
