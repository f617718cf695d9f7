#pragma once

#include "platform/secret_store.h"
#include "platform/system_proxy.h"

#include <QHash>
#include <QStringList>

// Secrets kept in memory for one test run, loaded from the start.
class MemorySecretStore : public SecretStore {
public:
    [[nodiscard]] bool isLoaded() const override { return true; }
    [[nodiscard]] std::optional<QString> value(const QString& key) const override {
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    void setValue(const QString& key, const QString& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

// A system proxy that only records what it was asked: "set host:port" or "clear".
class RecordingSystemProxy : public SystemProxy {
public:
    void setHttpProxy(const QString& host, quint16 port) override {
        calls.append(QStringLiteral("set %1:%2").arg(host).arg(port));
    }
    void clear() override { calls.append(QStringLiteral("clear")); }

    QStringList calls;
};
