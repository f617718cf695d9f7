#include "home/connection_ops.h"

#include "app/app_services.h"
#include "platform/system_proxy.h"

namespace {
const QString kProxyHost = QStringLiteral("127.0.0.1");
constexpr quint16 kProxyPort = 10809;
} // namespace

void killPort() {
}

void startProxy() {
    AppServices::systemProxy().setHttpProxy(kProxyHost, kProxyPort);
}

void stopProxy() {
    AppServices::systemProxy().clear();
}
