/*
 * Each call takes its arguments and returns without starting a request or calling its callback.
 */
#include "service/vpn_service.h"

void VpnService::linkData(QObject*, std::function<void(const QJsonValue&)>) {
}
void VpnService::v2rayInfo(const QString&, QObject*, std::function<void(const QJsonObject&)>) {
}
void VpnService::rechargeTypeTwo(int, const QString&, QObject*, std::function<void(const QJsonValue&)>) {
}
void VpnService::getVpnLines(QObject*, std::function<void(const QJsonValue&)>) {
}
void VpnService::dueDate(QObject*, std::function<void(const QJsonValue&)>) {
}
