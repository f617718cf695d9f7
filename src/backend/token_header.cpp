#include "backend/token_header.h"

#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "shell/log.h"

#include <QNetworkRequest>

void TokenHeader::onRequest(QNetworkRequest& request) const {
    // The bare token, and an empty header when there is none.
    const QString token = PreferenceStore::read(preference_key::token).value_or(QString());
    // A null value would drop the header; an empty one sends it empty.
    QByteArray value = token.toUtf8();
    if (value.isNull())
        value = QByteArray("");
    request.setRawHeader("token", value);
    logLine(QStringLiteral("设置请求头携带token："));
}
