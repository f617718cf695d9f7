/*
 * Checks how LineRecord turns one line object from JSON into a record: which fields must have
 * which JSON types, how tags split, which fields take fixed values, and how the record is written
 * out as an ordered key/value list and as JSON with local-time timestamps. initTestCase fixes the
 * zone at eight hours east of UTC, so the expected timestamps hold on any machine. It also moves
 * the config home to a temporary directory, so storeLineSelection writes to a preference file of
 * the test's own. Tests that do not look at timestamps call fromLine without a time point.
 */
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "lines/line_record.h"
#include "lines/line_selection.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace std::chrono;

namespace {
// Malformed JSON yields an empty object here, which fromLine then refuses because tags is missing.
QJsonObject lineObject(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

// 2024-05-01 01:30:15.250 UTC, which is 09:30:15.250 in the test's zone (UTC+8).
LineRecord::TimePoint morning(microseconds extra = microseconds(0)) {
    return sys_days{year(2024) / May / 1} + hours(1) + minutes(30) + seconds(15) + milliseconds(250) + extra;
}

// Carries every field the record reads, plus status and extra, which play no part in the checks
// below.
const QByteArray kFullLine = R"({"id":7,"lineName":"香港","lineRegion":"HK","userCount":12,
    "ssrAddress":"hk.line.example","status":1,"tags":"fast,stable","extra":true})";
} // namespace

class LineRecordTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;

private slots:
    void initTestCase() {
        // A fixed zone without daylight saving, and a preference store of our own.
        qputenv("TZ", "UTC-8");
        // tzset makes the C library pick up the new TZ before any local time is formatted.
        tzset();
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void buildsTheRecordFromALine() {
        const auto entity = LineRecord::fromLine(lineObject(kFullLine), morning());
        QVERIFY(entity);
        QCOMPARE(entity->id(), std::optional<qint64>(7));
        // The group id is the id as text in a one-element list. With no id it is empty, as
        // absentValuesStayAsNull shows.
        QCOMPARE(entity->groupId(), QStringList{"7"});
        // These values do not come from the line: writesJsonInTheSameOrder expects the same
        // parent_id, rate, port, sort, type, link and last_check_at for a different line.
        QCOMPARE(entity->parentId(), 1);
        QCOMPARE(entity->tags(), (QStringList{"fast", "stable"}));
        QCOMPARE(entity->name(), std::optional<QString>("香港"));
        QCOMPARE(entity->rate(), QString("rate"));
        QCOMPARE(entity->host(), std::optional<QString>("hk.line.example"));
        QCOMPARE(entity->port(), 11);
        QCOMPARE(entity->serverPort(), 11);
        QCOMPARE(entity->region(), std::optional<QString>("HK"));
        QCOMPARE(entity->userCount(), std::optional<qint64>(12));
        QCOMPARE(entity->sort(), 1);
        QVERIFY(entity->createdAt() == morning());
        QVERIFY(entity->updatedAt() == morning());
        QCOMPARE(entity->type(), QString("type"));
        QCOMPARE(entity->link(), QString("link"));
        QCOMPARE(entity->lastCheckAt(), 22);
    }

    void splitsTags_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two") << "a,b" << QStringList{"a", "b"};
        QTest::newRow("empty middle kept") << "a,,b" << QStringList{"a", "", "b"};
        // Splitting keeps empty parts, so empty text yields one empty tag rather than an empty
        // list, and a trailing comma adds an empty last tag.
        QTest::newRow("empty text is one empty tag") << "" << QStringList{""};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    }

    void splitsTags() {
        QFETCH(QString, tags);
        QFETCH(QStringList, expected);
        QJsonObject line = lineObject(kFullLine);
        line.insert("tags", tags);
        const auto entity = LineRecord::fromLine(line);
        QVERIFY(entity);
        QCOMPARE(entity->tags(), expected);
    }

    void refusesMalformedLines_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("only tags") << QByteArray(R"({"tags":"x"})") << true;
        QTest::newRow("nulls count as absent")
            << QByteArray(
                   R"({"id":null,"lineName":null,"ssrAddress":null,"lineRegion":null,"userCount":null,"tags":"x"})")
            << true;
        // An id must be a JSON number holding a whole value that fits qint64. 7.0 passes, while
        // 7.5 and 1e300 do not, and text is refused even when it reads as a number.
        QTest::newRow("whole-number double id") << QByteArray(R"({"id":7.0,"tags":"x"})") << true;
        // tags is the only required field and must be a string. Every other field may be missing
        // or null.
        QTest::newRow("tags missing") << QByteArray(R"({"id":1})") << false;
        QTest::newRow("tags null") << QByteArray(R"({"id":1,"tags":null})") << false;
        QTest::newRow("tags a list") << QByteArray(R"({"id":1,"tags":["a"]})") << false;
        QTest::newRow("id text") << QByteArray(R"({"id":"7","tags":"x"})") << false;
        QTest::newRow("id fraction") << QByteArray(R"({"id":7.5,"tags":"x"})") << false;
        QTest::newRow("id too big") << QByteArray(R"({"id":1e300,"tags":"x"})") << false;
        QTest::newRow("userCount text") << QByteArray(R"({"userCount":"3","tags":"x"})") << false;
        QTest::newRow("userCount bool") << QByteArray(R"({"userCount":true,"tags":"x"})") << false;
        QTest::newRow("lineName number") << QByteArray(R"({"lineName":5,"tags":"x"})") << false;
        QTest::newRow("ssrAddress object") << QByteArray(R"({"ssrAddress":{},"tags":"x"})") << false;
        QTest::newRow("lineRegion list") << QByteArray(R"({"lineRegion":[],"tags":"x"})") << false;
        QTest::newRow("status is not checked") << QByteArray(R"({"status":"broken","tags":"x"})") << true;
    }

    void refusesMalformedLines() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QCOMPARE(LineRecord::fromLine(lineObject(json)).has_value(), accepted);
    }

    void mapsInTheFixedOrder() {
        const auto entity = LineRecord::fromLine(lineObject(kFullLine), morning());
        QVERIFY(entity);
        const auto map = entity->toMap();
        QStringList keys;
        // toMap returns ordered pairs, read here key by key, and toJson follows the same order.
        for (const auto& entry : map)
            keys.append(entry.first);
        QCOMPARE(keys, (QStringList{"id", "group_id", "parent_id", "tags", "name", "rate", "host", "port",
                                    "server_port", "cipher", "show", "sort", "created_at", "updated_at",
                                    "type", "link", "last_check_at"}));
        QCOMPARE(map.at(0).second.toLongLong(), 7);
        QCOMPARE(map.at(3).second.toStringList(), (QStringList{"fast", "stable"}));
        // Index 12 is created_at. With no microseconds in the time point, only three fraction
        // digits are written.
        QCOMPARE(map.at(12).second.toString(), QString("2024-05-01T09:30:15.250"));
    }

    void absentValuesStayAsNull() {
        const auto entity = LineRecord::fromLine(lineObject(R"({"tags":"x"})"), morning());
        QVERIFY(entity);
        const auto map = entity->toMap();
        QCOMPARE(map.size(), 17);
        // Indexes 0, 4, 6, 9 and 10 are id, name, host, cipher and show. Each holds an invalid
        // QVariant, which toJson writes as null.
        for (int index : {0, 4, 6, 9, 10}) {
            QVERIFY2(!map.at(index).second.isValid(), qPrintable(map.at(index).first));
        }
        QCOMPARE(entity->groupId(), QStringList());
    }

    void writesJsonInTheSameOrder() {
        const auto entity = LineRecord::fromLine(lineObject(R"({"id":3,"lineName":"日本","tags":"a,,b"})"),
                                                 morning(microseconds(123)));
        QVERIFY(entity);
        QCOMPARE(
            entity->toJson(),
            QString(
                R"({"id":3,"group_id":["3"],"parent_id":1,"tags":["a","","b"],"name":"日本","rate":"rate",)"
                R"("host":null,"port":11,"server_port":11,"cipher":null,"show":null,"sort":1,)"
                R"("created_at":"2024-05-01T09:30:15.250123","updated_at":"2024-05-01T09:30:15.250123",)"
                R"("type":"type","link":"link","last_check_at":22})"));
    }

    void formatsLocalTime_data() {
        QTest::addColumn<qint64>("extraMicros");
        QTest::addColumn<QString>("expected");
        QTest::newRow("milliseconds only") << qint64(0) << "2024-05-01T09:30:15.250";
        QTest::newRow("with microseconds") << qint64(7) << "2024-05-01T09:30:15.250007";
        QTest::newRow("last microsecond") << qint64(999) << "2024-05-01T09:30:15.250999";
        // Taking off 250,000 microseconds lands on a whole second, which still prints as .000.
        // Milliseconds always appear, and microsecond digits only when nonzero.
        QTest::newRow("whole second") << qint64(-250'000) << "2024-05-01T09:30:15.000";
    }

    void formatsLocalTime() {
        QFETCH(qint64, extraMicros);
        QFETCH(QString, expected);
        QCOMPARE(LineRecord::isoLocalText(morning(microseconds(extraMicros))), expected);
    }

    void storesTheSelection() {
        // The three-text form stores its arguments unchanged.
        storeLineSelection("hk.line.example", "7", "香港-HK");
        QCOMPARE(PreferenceStore::read(preference_key::selectedLine),
                 std::optional<QString>("hk.line.example"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("7"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedRegion), std::optional<QString>("香港-HK"));

        const auto entity = LineRecord::fromLine(lineObject(R"({"id":42,"lineName":"日本","lineRegion":"JP",
            "ssrAddress":"jp.line.example","tags":""})"));
        QVERIFY(entity);
        // The record form stores the host, the id as text, and the name joined to the region with
        // a hyphen, so 日本 and JP give 日本-JP.
        storeLineSelection(*entity);
        QCOMPARE(PreferenceStore::read(preference_key::selectedLine),
                 std::optional<QString>("jp.line.example"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("42"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedRegion), std::optional<QString>("日本-JP"));
    }
};

QTEST_GUILESS_MAIN(LineRecordTest)
#include "line_record_test.moc"
