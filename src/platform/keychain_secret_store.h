#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace QKeychain {
class Job;
}

// Secrets in the OS credential store (Secret Service, Keychain, Credential Manager) through
// QtKeychain. Keeps a copy in memory so reads never wait; writes and removals go through to the
// credential store in the order they were made. Without a usable credential store the secrets live
// in memory for this run only; they are never written to a plain file.
class KeychainSecretStore : public SecretStore {
    Q_OBJECT

public:
    // Starts reading the stored values of keys; service names this program's entries.
    KeychainSecretStore(const QString& service, const QStringList& keys, QObject* parent = nullptr);

    [[nodiscard]] bool isLoaded() const override { return m_loading.isEmpty(); }
    [[nodiscard]] std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    [[nodiscard]] bool isAvailable() const { return m_available; }
    // Credential-store jobs not finished yet (a write right before exit may still be on its way).
    [[nodiscard]] int pendingJobs() const { return m_pendingJobs; }

signals:
    void jobsFinished();

private:
    void startJob(QKeychain::Job* job, const std::function<void(QKeychain::Job*)>& onFinished);
    void onReadFinished(const QString& key, QKeychain::Job* job);
    void onChangeFinished(QKeychain::Job* job);
    void reportUnavailable(const QString& reason);

    QString m_service;
    QHash<QString, QString> m_values;
    QSet<QString> m_loading;
    // Keys written or removed while their stored value was still being read: the read is stale.
    QSet<QString> m_changedWhileLoading;
    bool m_available = true;
    int m_pendingJobs = 0;
};
