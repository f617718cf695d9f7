/*
 * Tests proxy_journal, the note that records where this client set the system proxy. record writes
 * a JSON file in the preference folder and reports failure both in its return value and in the
 * log. read returns an entry whenever the file exists, using the host and port passed to it when
 * the note cannot be understood. remove deletes the file, and init calls it so every test starts
 * without a note.
 */
#include "connection/proxy_journal.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {
void writeNote(const QByteArray& content) {
    // Creates the folder first, because a test may write a note before record has ever made it.
    QVERIFY(QDir().mkpath(QFileInfo(proxy_journal::filePath()).absolutePath()));
    QFile file(proxy_journal::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

// The note that the system proxy was set by this client.
class ProxyJournalTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void init() { proxy_journal::remove(); }

    void liesBesideThePreferences() {
        QCOMPARE(proxy_journal::filePath(), m_configHome.filePath("Nimbrel/proxy-journal.json"));
    }

    void recordReadRemove() {
        QVERIFY(!proxy_journal::read("127.0.0.1", 10809).has_value());
        QVERIFY(proxy_journal::record("127.0.0.1", 10809));
        // With a valid note, the host and port passed in are only a fallback, so these unused
        // values show that the stored ones win.
        const auto entry = proxy_journal::read("ignored", 1);
        QVERIFY(entry.has_value());
        QCOMPARE(entry->host, QString("127.0.0.1"));
        QCOMPARE(entry->port, quint16(10809));
        // setAt holds the time the note was written, as ISO text with milliseconds.
        QVERIFY(QDateTime::fromString(entry->setAt, Qt::ISODateWithMs).isValid());
        const QJsonObject note = QJsonDocument::fromJson([] {
                                     QFile file(proxy_journal::filePath());
                                     return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                 }())
                                     .object();
        // The raw file also names the client in setBy.
        QCOMPARE(note.value("setBy").toString(), QString("NimbrelVPN"));
        proxy_journal::remove();
        QVERIFY(!proxy_journal::read("127.0.0.1", 10809).has_value());
    }

    // Only this client writes the note: one it can not make sense of still says "ours".
    void anUnreadableNoteMeansTheUsualAddress_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("set by us");
        QTest::newRow("a list") << QByteArray("[1,2]");
        QTest::newRow("port as text") << QByteArray(R"({"host":"10.0.0.1","port":"3128"})");
        // 70000 is above the largest port, 65535.
        QTest::newRow("port out of range") << QByteArray(R"({"host":"10.0.0.1","port":70000})");
        QTest::newRow("host missing") << QByteArray(R"({"port":3128})");
    }

    void anUnreadableNoteMeansTheUsualAddress() {
        QFETCH(QByteArray, content);
        writeNote(content);
        const auto entry = proxy_journal::read("127.0.0.1", 10809);
        QVERIFY(entry.has_value());
        QCOMPARE(entry->host, QString("127.0.0.1"));
        QCOMPARE(entry->port, quint16(10809));
        // An empty setAt marks an entry built from the fallback rather than from the note.
        QVERIFY(entry->setAt.isEmpty());
    }

    void aFolderThatCanNotBeWrittenIsLogged() {
        // The folder's place is taken by a file: nothing can be created in it.
        QVERIFY(QDir(m_configHome.filePath("Nimbrel")).removeRecursively());
        QFile blocker(m_configHome.filePath("Nimbrel"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture log;
        QVERIFY(!proxy_journal::record("127.0.0.1", 10809));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().at(0).startsWith("Could not note the system proxy change in "));
        // No file was written, so read has nothing to return.
        QVERIFY(!proxy_journal::read("127.0.0.1", 10809).has_value());
        QVERIFY(QFile::remove(blocker.fileName()));
    }
};

QTEST_GUILESS_MAIN(ProxyJournalTest)
#include "proxy_journal_test.moc"
