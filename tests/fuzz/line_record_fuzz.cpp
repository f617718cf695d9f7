/*
 * Runs LineRecord::fromLine on one JSON object or on each element of an array. Lines it rejects
 * are skipped. Each accepted record's accessors are compared with the raw members, and then its
 * toJson text is parsed with nlohmann ordered_json and walked in step with toMap.
 */
#include "fuzz_check.h"
#include "lines/line_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <nlohmann/json.hpp>

#include <cstdint>

// Any line list (or single line object): a line that is accepted keeps what it gave, and its JSON
// form is valid JSON with the seventeen members in the order of toMap().
namespace {

// A fixed time point makes createdAt and updatedAt exactly comparable, and lets two builds of the
// same line give identical JSON.
const LineRecord::TimePoint kNow{std::chrono::microseconds{1714555815250123}};

std::optional<QString> givenText(const QJsonObject& line, const char* key) {
    const QJsonValue value = line.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<qint64> givenInteger(const QJsonObject& line, const char* key) {
    const QJsonValue value = line.value(QLatin1String(key));
    // Only JSON numbers count here. The expectation uses the same toInteger conversion, so a
    // fractional or very large number is judged by what toInteger makes of it.
    return value.isDouble() ? std::optional<qint64>(value.toInteger()) : std::nullopt;
}

void checkJson(const LineRecord& entity) {
    const QString text = entity.toJson();
    // With exceptions off, text that is not JSON gives a discarded value that fails is_object
    // instead of throwing.
    const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    require(json.is_object(), "toJson gives a JSON object");
    const auto map = entity.toMap();
    require(json.size() == static_cast<std::size_t>(map.size()), "toJson has every member of toMap");
    // The sizes were found equal just above, so this iterator never runs past the end while it
    // follows toMap.
    auto member = json.begin();
    for (const auto& [key, value] : map) {
        require(member.key() == key.toStdString(), "toJson keeps the order of toMap");
        require(member->is_null() == !value.isValid(), "absent values are null");
        ++member;
    }
    require(json["id"] == (entity.id() ? nlohmann::ordered_json(*entity.id()) : nullptr),
            "the id is written as the number");
    require(json["tags"].size() == static_cast<std::size_t>(entity.tags().size()), "every tag is written");
}

void checkLine(const QJsonObject& line) {
    const auto entity = LineRecord::fromLine(line, kNow);
    if (!entity)
        return;
    require(line.value(QLatin1String("tags")).isString(), "tags are required text");
    // Joining must give back the exact text, so empty pieces as in "a,,b" must survive splitting.
    require(entity->tags().join(QLatin1Char(',')) == line.value(QLatin1String("tags")).toString(),
            "the tags split at commas and nowhere else");
    require(entity->name() == givenText(line, "lineName"), "name is lineName");
    require(entity->host() == givenText(line, "ssrAddress"), "host is ssrAddress");
    require(entity->region() == givenText(line, "lineRegion"), "cipher is lineRegion");
    require(entity->id() == givenInteger(line, "id"), "id is the line's id");
    require(entity->userCount() == givenInteger(line, "userCount"), "show is userCount");
    require(entity->groupId() == (entity->id() ? QStringList{QString::number(*entity->id())} : QStringList{}),
            "the group is the id");
    require(entity->createdAt() == kNow && entity->updatedAt() == kNow, "times are now");
    checkJson(*entity);
    // Building the record a second time from the same line must give the same text, so fromLine
    // depends on nothing but its inputs.
    require(LineRecord::fromLine(line, kNow)->toJson() == entity->toJson(), "the same line, the same entity");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (document.isObject()) {
        checkLine(document.object());
        return 0;
    }
    // A document that is not an array yields an empty array here, so invalid JSON checks nothing.
    // Elements that are not objects become empty objects.
    for (const QJsonValue& line : document.array())
        checkLine(line.toObject());
    return 0;
}
