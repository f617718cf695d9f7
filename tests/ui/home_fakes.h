#pragma once

#include "platform/system_proxy.h"
#include "support/memory_secret_store.h"

#include <QStringList>

// A system proxy that only records what it was asked: "set host:port" or "clear".
class RecordingSystemProxy : public SystemProxy {
public:
    void setHttpProxy(const QString& host, quint16 port) override {
        calls.append(QStringLiteral("set %1:%2").arg(host).arg(port));
    }
    void clear() override { calls.append(QStringLiteral("clear")); }

    QStringList calls;
};
