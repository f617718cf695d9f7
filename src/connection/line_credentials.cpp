/*
 * Turns a line's JSON envelope into credentials: the "data" object is checked, its user id
 * restored from its stored form, and its configuration template kept when present.
 */
#include "connection/line_credentials.h"

#include "line_user_id.h"

#include <QJsonValue>

namespace {
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}
} // namespace

std::optional<LineCredentials> readLineCredentials(const QJsonObject& envelope) {
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    // Each of these keys may be absent or null, but any other non-string value rejects the whole
    // envelope.
    for (const char* key : {"ip", "port", "userId", "type", "data"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!isAbsent(value) && !value.isString())
            return std::nullopt;
    }
    const QJsonValue userId = data.value(QLatin1String("userId"));
    // The user id is the only required key; a null one counts as missing.
    if (isAbsent(userId))
        return std::nullopt;
    LineCredentials credentials;
    credentials.userId = restoreLineUserId(userId.toString());
    const QJsonValue configTemplate = data.value(QLatin1String("data"));
    if (!isAbsent(configTemplate))
        credentials.configTemplate = configTemplate.toString();
    return credentials;
}

QString restoreLineUserId(const QString& scrambled) {
    const QByteArray utf8 = scrambled.toUtf8();
    return QString::fromStdString(nimbrel::restoreUserId(std::string_view(utf8.constData(), utf8.size())));
}
