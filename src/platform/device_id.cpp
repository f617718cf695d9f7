#include "platform/device_id.h"

#include "backend/preference_store.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <QUuid>

namespace {
const QString kFallbackKey = QStringLiteral("deviceIdFallback");
// The machine id is not sent as it is (other programs could be matched by it): it is hashed
// with a key of this program's own.
const QByteArray kHashKey = QByteArrayLiteral("NimbrelVPN device identifier");

QByteArray fallbackId() {
    if (const std::optional<QString> stored = PreferenceStore::read(kFallbackKey);
        stored && !stored->isEmpty())
        return stored->toLatin1();
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces);
    PreferenceStore::write(kFallbackKey, created);
    return created.toLatin1();
}
} // namespace

QString deviceIdentifier() {
    return deviceIdentifierFor(QSysInfo::machineUniqueId());
}

QString deviceIdentifierFor(const QByteArray& machineUniqueId) {
    const QByteArray source = machineUniqueId.isEmpty() ? fallbackId() : machineUniqueId;
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(source, kHashKey, QCryptographicHash::Sha256).toHex().left(32));
}
