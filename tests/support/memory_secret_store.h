#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QSet>

// A secret store in memory. It may start "still loading" to show what happens before the stored
// secrets are known; finishLoading() then delivers them as a credential store would.
class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(bool loaded = true) : m_loaded(loaded) {}

    [[nodiscard]] bool isLoaded() const override { return m_loaded; }
    [[nodiscard]] std::optional<QString> value(const QString& key) const override {
        const auto found = m_values.constFind(key);
        return found == m_values.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void setValue(const QString& key, const QString& value) override {
        noteChange(key);
        m_values.insert(key, value);
    }
    void remove(const QString& key) override {
        noteChange(key);
        m_values.remove(key);
    }

    // Values written or removed before loading finished win over the stored ones.
    void finishLoading(const QHash<QString, QString>& stored) {
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (!m_changedWhileLoading.contains(it.key()))
                m_values.insert(it.key(), it.value());
        }
        m_loaded = true;
        emit loaded();
    }

private:
    void noteChange(const QString& key) {
        if (!m_loaded)
            m_changedWhileLoading.insert(key);
    }

    bool m_loaded;
    QHash<QString, QString> m_values;
    QSet<QString> m_changedWhileLoading;
};
