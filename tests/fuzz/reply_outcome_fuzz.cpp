#include "backend/http_manager.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdint>
#include <optional>

// Any reply body: an envelope is only ever handed on as Qt reads it, its kind follows the numeric
// statusCode, and an envelope sent inside a JSON text means the same as the envelope itself.
namespace {

using Kind = ReplyOutcome::Kind;

bool hasEnvelope(Kind kind) {
    return kind != Kind::Unusable && kind != Kind::Null;
}

std::optional<QJsonObject> objectOf(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The envelope as Qt reads the body: the object itself, or the object inside a JSON text.
std::optional<QJsonObject> envelopeAsQtReadsIt(const QByteArray& body) {
    if (const auto direct = objectOf(body))
        return direct;
    QJsonParseError error{};
    const QJsonArray wrapped = QJsonDocument::fromJson('[' + body + ']', &error).array();
    if (error.error != QJsonParseError::NoError || wrapped.size() != 1 || !wrapped.first().isString())
        return std::nullopt;
    return objectOf(wrapped.first().toString().toUtf8());
}

Kind kindOfStatus(const QJsonObject& envelope) {
    const QJsonValue code = envelope.value(QStringLiteral("statusCode"));
    if (!code.isDouble())
        return Kind::Success;
    if (code.toDouble() == 410)
        return Kind::AuthFailed;
    if (code.toDouble() == 440)
        return Kind::LoginExpired;
    if (code.toDouble() == 500)
        return Kind::ServerError;
    return Kind::Success;
}

QByteArray asJsonText(const QByteArray& body) {
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromUtf8(body)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ReplyOutcome outcome = replyOutcome(body);
    if (!hasEnvelope(outcome.kind)) {
        require(outcome.envelope.isEmpty(), "no envelope without an envelope kind");
        return 0;
    }
    const std::optional<QJsonObject> expected = envelopeAsQtReadsIt(body);
    require(expected.has_value(), "an envelope is handed on only when Qt reads one");
    require(*expected == outcome.envelope, "the envelope is the one the body holds");
    require(outcome.kind == kindOfStatus(outcome.envelope), "the kind follows the numeric statusCode");

    if (objectOf(body)) {
        const ReplyOutcome inText = replyOutcome(asJsonText(body));
        require(inText.kind == outcome.kind && inText.envelope == outcome.envelope,
                "an envelope inside a JSON text means the same");
    }
    return 0;
}
