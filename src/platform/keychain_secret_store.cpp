/*
 * Wraps QtKeychain. Construction starts one read job per key and marks each key as loading; loaded
 * fires once all reads are done. Reads answer from the in-memory map. setValue and remove update
 * the map at once and, while the credential store is usable, queue a matching write or delete job.
 * Every job goes through startJob, which counts pending jobs and emits jobsFinished when the count
 * drops to zero. The first real failure switches the store to memory-only for the rest of the run.
 */
#include "platform/keychain_secret_store.h"

#include "shell/log.h"

#include <qt6keychain/keychain.h>

KeychainSecretStore::KeychainSecretStore(const QString& service, const QStringList& keys, QObject* parent)
    : SecretStore(parent), m_service(service) {
    for (const QString& key : keys) {
        m_loading.insert(key);
        auto* job = new QKeychain::ReadPasswordJob(m_service, this);
        job->setKey(key);
        // The key is captured by value because the job finishes later, after this loop's variable
        // is gone.
        startJob(job, [this, key](QKeychain::Job* done) { onReadFinished(key, done); });
    }
}

std::optional<QString> KeychainSecretStore::value(const QString& key) const {
    const auto found = m_values.constFind(key);
    return found == m_values.cend() ? std::nullopt : std::optional<QString>(*found);
}

void KeychainSecretStore::setValue(const QString& key, const QString& value) {
    m_values.insert(key, value);
    // This marks the pending read as stale, so it can not overwrite the newer value when it lands.
    if (m_loading.contains(key))
        m_changedWhileLoading.insert(key);
    // Once the store is unavailable, changes live only in memory.
    if (!m_available)
        return;
    auto* job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(value);
    startJob(job, [this](QKeychain::Job* done) { onChangeFinished(done); });
}

void KeychainSecretStore::remove(const QString& key) {
    m_values.remove(key);
    if (m_loading.contains(key))
        m_changedWhileLoading.insert(key);
    if (!m_available)
        return;
    auto* job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    startJob(job, [this](QKeychain::Job* done) { onChangeFinished(done); });
}

void KeychainSecretStore::startJob(QKeychain::Job* job,
                                   const std::function<void(QKeychain::Job*)>& onFinished) {
    // Never fall back to a plain settings file.
    job->setInsecureFallback(false);
    // The job deletes itself after finishing, so no handler may keep its pointer.
    job->setAutoDelete(true);
    ++m_pendingJobs;
    connect(job, &QKeychain::Job::finished, this, [this, onFinished](QKeychain::Job* done) {
        --m_pendingJobs;
        onFinished(done);
        // jobsFinished fires each time the count returns to zero, which can happen more than once.
        if (m_pendingJobs == 0)
            emit jobsFinished();
    });
    // QtKeychain runs its jobs one after another, in the order they were started.
    job->start();
}

void KeychainSecretStore::onReadFinished(const QString& key, QKeychain::Job* job) {
    if (job->error() == QKeychain::NoError) {
        // A read overtaken by a setValue or remove is dropped.
        if (!m_changedWhileLoading.contains(key))
            m_values.insert(key, static_cast<QKeychain::ReadPasswordJob*>(job)->textData());
    } else if (job->error() != QKeychain::EntryNotFound) {
        reportUnavailable(job->errorString());
    }
    m_loading.remove(key);
    m_changedWhileLoading.remove(key);
    // loaded fires once the last read ends, failed reads included. With no keys, loaded never
    // fires, but isLoaded is true from the start.
    if (m_loading.isEmpty())
        emit loaded();
}

void KeychainSecretStore::onChangeFinished(QKeychain::Job* job) {
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        reportUnavailable(job->errorString());
}

void KeychainSecretStore::reportUnavailable(const QString& reason) {
    // Only the first failure is logged.
    if (!m_available)
        return;
    m_available = false;
    logLine(QStringLiteral("凭据存储不可用（") + reason + QStringLiteral("），登录信息只在本次运行中保留"));
}
