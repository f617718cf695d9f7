#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

// The record the line list keeps for each line the server lists. The wire fields live under other
// names: the line's name in name, its region in cipher, its user count in show, its address in host.
class LineRecord {
public:
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    // nullopt when a present "id" or "userCount" is not an integer, a present "lineName",
    // "ssrAddress" or "lineRegion" is not text, or "tags" is missing or not text. A JSON null
    // counts as absent. createdAt and updatedAt are now.
    [[nodiscard]] static std::optional<LineRecord> fromLine(const QJsonObject& line);
    [[nodiscard]] static std::optional<LineRecord> fromLine(const QJsonObject& line, TimePoint now);

    [[nodiscard]] std::optional<qint64> id() const { return m_id; }
    [[nodiscard]] QStringList groupId() const { return m_groupId; }
    [[nodiscard]] qint64 parentId() const { return m_parentId; }
    [[nodiscard]] QStringList tags() const { return m_tags; }
    [[nodiscard]] std::optional<QString> name() const { return m_name; }
    [[nodiscard]] QString rate() const { return m_rate; }
    [[nodiscard]] std::optional<QString> host() const { return m_host; }
    [[nodiscard]] qint64 port() const { return m_port; }
    [[nodiscard]] qint64 serverPort() const { return m_serverPort; }
    [[nodiscard]] std::optional<QString> region() const { return m_region; }
    [[nodiscard]] std::optional<qint64> userCount() const { return m_userCount; }
    [[nodiscard]] qint64 sort() const { return m_sort; }
    [[nodiscard]] TimePoint createdAt() const { return m_createdAt; }
    [[nodiscard]] TimePoint updatedAt() const { return m_updatedAt; }
    [[nodiscard]] QString type() const { return m_type; }
    [[nodiscard]] QString link() const { return m_link; }
    [[nodiscard]] qint64 lastCheckAt() const { return m_lastCheckAt; }

    // The seventeen fields in their fixed order under their snake-case keys. An absent value is an
    // invalid (null) QVariant; lists are QStringList; times are local ISO-8601 text.
    [[nodiscard]] QList<QPair<QString, QVariant>> toMap() const;
    // toMap() as compact JSON text, members in the same order, null for absent values.
    [[nodiscard]] QString toJson() const;

    // Local time as 2024-05-01T09:30:15.250, with three more digits when the microseconds are not zero.
    [[nodiscard]] static QString isoLocalText(TimePoint time);

private:
    LineRecord() = default;

    std::optional<qint64> m_id;
    QStringList m_groupId;
    qint64 m_parentId = 1;
    QStringList m_tags;
    std::optional<QString> m_name;
    QString m_rate = QStringLiteral("rate");
    std::optional<QString> m_host;
    qint64 m_port = 11;
    qint64 m_serverPort = 11;
    std::optional<QString> m_region;
    std::optional<qint64> m_userCount;
    qint64 m_sort = 1;
    TimePoint m_createdAt{};
    TimePoint m_updatedAt{};
    QString m_type = QStringLiteral("type");
    QString m_link = QStringLiteral("link");
    qint64 m_lastCheckAt = 22;
};
