/*
 * Checks two things about each fuzz input, aborting through require when one breaks. First, the
 * input's bytes read as UTF-8 are passed to restoreLineUserId and checked against the scrambled
 * text. Second, if the bytes parse as a JSON object, readLineCredentials is run on it. A refusal
 * must be explained by the envelope's data object. An acceptance must match that object member by
 * member and pass the same restore check on its user id.
 */
#include "connection/line_credentials.h"
#include "fuzz_check.h"
#include "line_user_id.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cstdint>

// Any v2rayInfo reply: accepted credentials carry the user id restored (scrambling it again gives
// back what the server sent) and the template unchanged. Any text: restoring keeps every group.
namespace {

// Missing and JSON null are treated alike, both for refusing and for the template becoming
// nullopt.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// Text that survives UTF-8 and back unchanged (no lone surrogates).
bool isWellFormed(const QString& text) {
    return QString::fromUtf8(text.toUtf8()) == text;
}

void checkRestore(const QString& scrambled) {
    const QString restored = restoreLineUserId(scrambled);
    // The dash count is checked for every input, the length only for well-formed text.
    require(restored.size() == scrambled.size() || !isWellFormed(scrambled), "restoring keeps the length");
    require(restored.count(QLatin1Char('-')) == scrambled.count(QLatin1Char('-')),
            "restoring keeps the groups");
    if (isWellFormed(scrambled)) {
        const QByteArray utf8 = restored.toUtf8();
        // scrambleUserId works on bytes, so the restored id goes through UTF-8 before being
        // scrambled again.
        require(QString::fromStdString(
                    nimbrel::scrambleUserId(std::string_view(utf8.constData(), utf8.size()))) == scrambled,
                "scrambling the restored id gives back the sent one");
    }
}

void checkCredentials(const QJsonObject& envelope) {
    const auto credentials = readLineCredentials(envelope);
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    if (!credentials) {
        // A refusal counts as justified if any listed member is present but not a string. For
        // example, {"data":{"userId":"a","port":5}} may be refused because port is a number.
        bool refused = isAbsent(data.value(QLatin1String("userId")));
        for (const char* key : {"ip", "port", "userId", "type", "data"}) {
            const QJsonValue value = data.value(QLatin1String(key));
            refused = refused || (!isAbsent(value) && !value.isString());
        }
        require(refused, "only a missing user id or a member that is not text refuses");
        return;
    }
    const QJsonValue userId = data.value(QLatin1String("userId"));
    require(userId.isString(), "accepted credentials had a user id");
    require(credentials->userId == restoreLineUserId(userId.toString()), "the user id is restored");
    const QJsonValue configTemplate = data.value(QLatin1String("data"));
    // An accepted template is always text, since a non-string template member is a reason to
    // refuse.
    require(credentials->configTemplate ==
                (isAbsent(configTemplate) ? std::nullopt : std::optional<QString>(configTemplate.toString())),
            "the template is kept as sent");
    checkRestore(userId.toString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkRestore(QString::fromUtf8(bytes));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject())
        checkCredentials(document.object());
    return 0;
}
