#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Secrets by key (the login token). Reads answer at once from memory; writes and removals are
// visible at once and reach the persistent store later. The stored values are read in the
// background after creation: loaded() tells when reads reflect what was kept from earlier runs.
class SecretStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isLoaded() const = 0;
    [[nodiscard]] virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;

signals:
    void loaded();
};
