/*
 * Parses a server line object into a LineRecord with strict type checks and fills the remaining
 * fields with their fixed defaults. It writes the record back out either as an ordered key/value
 * list or as JSON text. toJson takes both the key order and the values from toMap, through
 * toJsonValue, which maps each QVariant type to JSON.
 */
#include "lines/line_record.h"

#include <QDateTime>
#include <QJsonValue>

#include <nlohmann/json.hpp>

namespace {

// A JSON null counts as absent, like a missing key.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// Example: 42 yields 42 for both defaults and is accepted; 2.5 yields 0 and 1, so it is rejected.
bool isInteger(const QJsonValue& value) {
    // toInteger() falls back to its default unless the value is a whole number that fits qint64.
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

// false when a present value is not an integer.
bool readOptionalInteger(const QJsonObject& line, const char* key, std::optional<qint64>& out) {
    const QJsonValue value = line.value(QLatin1String(key));
    // An absent or null value leaves out unset and still counts as success.
    if (isAbsent(value))
        return true;
    if (!isInteger(value))
        return false;
    out = value.toInteger();
    return true;
}

// false when a present value is not text.
bool readOptionalText(const QJsonObject& line, const char* key, std::optional<QString>& out) {
    const QJsonValue value = line.value(QLatin1String(key));
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

QVariant optionalVariant(const std::optional<qint64>& value) {
    // nullopt becomes an invalid QVariant, which toJsonValue turns into JSON null.
    return value ? QVariant(*value) : QVariant();
}
QVariant optionalVariant(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

// Covers the variant types toMap produces: invalid as null, QStringList as an array, LongLong as a
// number. Anything else, QString included, goes out as text.
nlohmann::ordered_json toJsonValue(const QVariant& value) {
    if (!value.isValid())
        return nullptr;
    if (value.typeId() == QMetaType::QStringList) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const QString& text : value.toStringList())
            list.push_back(text.toStdString());
        return list;
    }
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    return value.toString().toStdString();
}

} // namespace

std::optional<LineRecord> LineRecord::fromLine(const QJsonObject& line) {
    // The clock is cut to microseconds to match TimePoint.
    return fromLine(
        line, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

std::optional<LineRecord> LineRecord::fromLine(const QJsonObject& line, TimePoint now) {
    LineRecord entity;
    // The first bad field stops parsing, and the fields already read are discarded with the
    // entity.
    if (!readOptionalInteger(line, "id", entity.m_id) ||
        !readOptionalInteger(line, "userCount", entity.m_userCount) ||
        !readOptionalText(line, "lineName", entity.m_name) ||
        !readOptionalText(line, "ssrAddress", entity.m_host) ||
        !readOptionalText(line, "lineRegion", entity.m_region))
        return std::nullopt;
    const QJsonValue tags = line.value(QLatin1String("tags"));
    // Unlike the other fields, tags must be present: an absent or null value fails.
    if (!tags.isString())
        return std::nullopt;
    // Empty pieces are kept: "a,,b" is three tags.
    entity.m_tags = tags.toString().split(QLatin1Char(','));
    // group_id is the id as a one-item text list, so id 7 gives ["7"]; with no id it stays empty.
    if (entity.m_id)
        entity.m_groupId = QStringList{QString::number(*entity.m_id)};
    // Both times are the same parse instant.
    entity.m_createdAt = now;
    entity.m_updatedAt = now;
    return entity;
}

QList<QPair<QString, QVariant>> LineRecord::toMap() const {
    // This order becomes the JSON member order, since toJson walks this list into an ordered_json.
    return {
        {QStringLiteral("id"), optionalVariant(m_id)},
        {QStringLiteral("group_id"), QVariant(m_groupId)},
        {QStringLiteral("parent_id"), QVariant(m_parentId)},
        {QStringLiteral("tags"), QVariant(m_tags)},
        {QStringLiteral("name"), optionalVariant(m_name)},
        {QStringLiteral("rate"), QVariant(m_rate)},
        {QStringLiteral("host"), optionalVariant(m_host)},
        {QStringLiteral("port"), QVariant(m_port)},
        {QStringLiteral("server_port"), QVariant(m_serverPort)},
        {QStringLiteral("cipher"), optionalVariant(m_region)},
        {QStringLiteral("show"), optionalVariant(m_userCount)},
        {QStringLiteral("sort"), QVariant(m_sort)},
        {QStringLiteral("created_at"), QVariant(isoLocalText(m_createdAt))},
        {QStringLiteral("updated_at"), QVariant(isoLocalText(m_updatedAt))},
        {QStringLiteral("type"), QVariant(m_type)},
        {QStringLiteral("link"), QVariant(m_link)},
        {QStringLiteral("last_check_at"), QVariant(m_lastCheckAt)},
    };
}

QString LineRecord::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : toMap())
        object[key.toStdString()] = toJsonValue(value);
    // dump() with no indent gives compact text such as {"id":7,"group_id":["7"],...}.
    return QString::fromStdString(object.dump());
}

QString LineRecord::isoLocalText(TimePoint time) {
    using namespace std::chrono;
    // floor, unlike truncation toward zero, keeps the leftover microseconds in 0..999 for times
    // before the epoch too.
    const auto millis = floor<milliseconds>(time);
    const auto micros = (time - millis).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis.time_since_epoch().count(), Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Example: 250 ms and 40 microseconds prints .250 then 040, giving .250040; exactly 250 ms
    // prints only .250.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}
