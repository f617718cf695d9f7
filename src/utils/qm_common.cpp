#include "utils/qm_common.h"

#include <QHash>

// Interim in-memory store; the preference file and the credential store follow.
namespace {
QHash<QString, QString>& values() {
    static QHash<QString, QString> store;
    return store;
}
} // namespace

std::optional<QString> QmCommon::getStorage(const QString& key) {
    const auto found = values().constFind(key);
    return found == values().cend() ? std::nullopt : std::optional<QString>(*found);
}

void QmCommon::setStorage(const QString& key, const QString& value) {
    values().insert(key, value);
}

void QmCommon::removeStorage(const QString& key) {
    values().remove(key);
}
