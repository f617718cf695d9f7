#pragma once

#include "platform/system_proxy.h"

#include <QStringList>

// Records the proxy changes instead of making them: "set 127.0.0.1:10809", "clear".
class FakeSystemProxy : public SystemProxy {
public:
    QStringList calls;

    void setHttpProxy(const QString& host, quint16 port) override {
        calls.append(QStringLiteral("set %1:%2").arg(host).arg(port));
    }
    void clear() override { calls.append(QStringLiteral("clear")); }
};
