/*
 * Tests core_config's two writers against a fresh temporary base directory per test.
 * writeCoreConfig replaces the first "tmpUserId" in a template with a value and writes
 * connect/config.json, owner-only from creation, logging only the timing and path. resetLinkConfig
 * rewrites the first vnext server of link/config.json, keeping member order and leaving unusable
 * files untouched. init points AppPaths at each new directory; cleanupTestCase clears it.
 * LogCapture is used throughout to check that neither ids nor template content reach the log.
 */
#include "connection/core_config.h"
#include "shell/app_paths.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {
// An unreadable or missing file yields empty bytes, so comparisons cannot tell a missing file from
// an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent directories first. A failing QVERIFY here returns from this helper only, and
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Written as the value in several tests, and checked to be absent from the log.
const QString kSecretId = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
} // namespace

class CoreConfigTest : public QObject {
    Q_OBJECT

private:
    // Replaced in each init, and the previous directory is removed when its QTemporaryDir is
    // destroyed.
    std::unique_ptr<QTemporaryDir> m_base;

    QString connectFile() const { return m_base->filePath("connect/config.json"); }
    QString linkFile() const { return m_base->filePath("link/config.json"); }

private slots:
    void init() {
        m_base = std::make_unique<QTemporaryDir>();
        QVERIFY(m_base->isValid());
        // Every core_config path resolves against this base, so each test works in its own empty
        // directory.
        AppPaths::setBaseDirectory(m_base->path());
    }

    // Cleared so that nothing after the tests points at a removed directory.
    void cleanupTestCase() { AppPaths::setBaseDirectory(QString()); }

    // Only the first occurrence is replaced. The rows show that whitespace is kept byte for byte
    // and that the template is not parsed as JSON.
    void substitutesTheFirstPlaceholder_data() {
        QTest::addColumn<QString>("configTemplate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("once") << R"({"id":"tmpUserId"})"
                              << R"({"id":"VALUE"})";
        QTest::newRow("twice: first only") << R"({"id":"tmpUserId","b":"tmpUserId"})"
                                           << R"({"id":"VALUE","b":"tmpUserId"})";
        QTest::newRow("none: unchanged") << "  {\n \"a\": 1 }\n"
                                         << "  {\n \"a\": 1 }\n";
        QTest::newRow("not JSON: written as is") << "tmpUserId tmpUserId"
                                                 << "VALUE tmpUserId";
        QTest::newRow("non-ASCII") << "线路 tmpUserId"
                                   << "线路 VALUE";
    }

    void substitutesTheFirstPlaceholder() {
        QFETCH(QString, configTemplate);
        QFETCH(QString, expected);
        core_config::writeCoreConfig(configTemplate, QStringLiteral("VALUE"));
        QCOMPARE(QString::fromUtf8(readFile(connectFile())), expected);
    }

    // A longer existing file with group and other read bits must come out truncated to the new
    // content and owner-only.
    void createsTheDirectoryAndKeepsTheFilePrivate() {
        QVERIFY(!QDir(m_base->filePath("connect")).exists());
        writeFile(connectFile(), "older and longer content");
        QVERIFY(QFile::setPermissions(connectFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ReadOther | QFileDevice::ReadGroup));
        core_config::writeCoreConfig(QStringLiteral("{}"), kSecretId);
        QCOMPARE(readFile(connectFile()), QByteArray("{}"));
        // The ReadUser and WriteUser bits describe the current user and are masked out, so only
        // the owner and other bits are compared.
        QCOMPARE(QFile::permissions(connectFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Second half: with the directory gone, the writer creates it again.
        QVERIFY(QFile::remove(connectFile()));
        QVERIFY(QDir(m_base->filePath("connect")).removeRecursively());
        core_config::writeCoreConfig(QStringLiteral("{}"), kSecretId);
        QVERIFY(QFile::exists(connectFile()));
        QCOMPARE(QFile::permissions(connectFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A new file is private from the moment it exists: no mode change after its creation, even
    // where the process would create files readable by everyone.
    void aNewFileIsCreatedPrivate() {
        QVERIFY(QDir().mkpath(m_base->filePath("connect")));
        // A zero umask means a file created with a default mode would be readable by everyone. It
        // is restored right after the write.
        const mode_t umaskBefore = ::umask(0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Watches the directory for creations and attribute changes during the write.
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(m_base->filePath("connect")).constData(),
                                    IN_CREATE | IN_ATTRIB) >= 0);
        core_config::writeCoreConfig(QStringLiteral("{}"), kSecretId);
        ::umask(umaskBefore);
        QStringList events;
        alignas(inotify_event) char buffer[4096];
        // The watch is non-blocking, so reading stops when no events are left and read returns -1.
        for (ssize_t size = ::read(watch, buffer, sizeof buffer); size > 0;
             size = ::read(watch, buffer, sizeof buffer)) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Any event without IN_CREATE is counted as an attribute change.
                events.append(event->mask & IN_CREATE ? QStringLiteral("create")
                                                      : QStringLiteral("attributes"));
                // Each event record is followed by len bytes of file name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        // A single create and no attribute change means the mode was set at creation, not by a
        // later chmod.
        QCOMPARE(events, QStringList{"create"});
        QCOMPARE(QFile::permissions(connectFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void logsTimeAndPathButNeverTheContent() {
        LogCapture log;
        core_config::writeCoreConfig(QStringLiteral(R"({"secretTemplate":"tmpUserId"})"), kSecretId);
        // Exactly two lines: the timing line first, then the path in native separators.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(QRegularExpression(QStringLiteral("^写入配置文件耗时: \\d+ ms$"))
                    .match(log.lines().at(0))
                    .hasMatch());
        QCOMPARE(log.lines().at(1), QStringLiteral("写入路径: ") + QDir::toNativeSeparators(connectFile()));
        QVERIFY(!log.contains(kSecretId));
        QVERIFY(!log.contains(QStringLiteral("secretTemplate")));
    }

    void anAbsentTemplateWritesAndLogsNothing() {
        writeFile(connectFile(), "before");
        LogCapture log;
        // No template: the existing file stays as it was, and nothing is logged.
        core_config::writeCoreConfig(std::nullopt, kSecretId);
        QCOMPARE(readFile(connectFile()), QByteArray("before"));
        QVERIFY(log.lines().isEmpty());
    }

    // A plain file where the directory should be makes the write fail. The file is left as it was
    // and no path line is logged.
    void theDirectoryCanNotBeCreated() {
        // A file where the directory should be.
        writeFile(m_base->filePath("connect"), "in the way");
        LogCapture log;
        core_config::writeCoreConfig(QStringLiteral("{}"), kSecretId);
        QCOMPARE(readFile(m_base->filePath("connect")), QByteArray("in the way"));
        QVERIFY(!log.contains(QStringLiteral("写入路径")));
    }

    void placeholderReplacesTheLiveConfiguration() {
        core_config::writeCoreConfig(QStringLiteral(R"({"id":"tmpUserId"})"), kSecretId);
        // Writing the placeholder constants through the same writer yields the bytes the connect
        // tests wait for.
        core_config::writeCoreConfig(core_config::kPlaceholderTemplate, core_config::kPlaceholderValue);
        QCOMPARE(readFile(connectFile()),
                 QByteArray(R"({"ip":"127.0.0.1","port":"8080","type":"m2vq7zkp5=8xw1t"})"));
    }

    // Each row gives the file before the reset, the expected bytes after, and the old address and
    // port the reset logs.
    void resetsTheLinkFile_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("loggedAddress");
        QTest::addColumn<QString>("loggedPort");

        QTest::newRow("port as text, order kept")
            << QByteArray(R"({"z":1,"outbounds":[{"protocol":"vmess","settings":{"vnext":[{"port":"443",)"
                          R"("users":[{"alterId":0,"id":"old-user"}],"address":"line.example","zz":[1,2]}]},)"
                          R"("tag":"proxy"},{"protocol":"freedom"}],"a":{"b":null}})")
            << QByteArray(
                   R"({"z":1,"outbounds":[{"protocol":"vmess","settings":{"vnext":[{"port":8080,)"
                   R"("users":[{"alterId":0,"id":"5c0e7a91-2d4b-4f6c-9e3a-b71d0c8f2e45"}],)"
                   R"("address":"127.0.0.1","zz":[1,2]}]},"tag":"proxy"},{"protocol":"freedom"}],"a":{"b":null}})")
            << "line.example"
            << "443";
        // Missing members are added at the end of their objects, and the file is written compact.
        // Absent old values are logged as "null".
        QTest::newRow("indented file becomes compact; missing members are added")
            << QByteArray(
                   "{\n  \"outbounds\": [\n    {\"settings\": {\"vnext\": [{\"users\": [{}]}]}}\n  ]\n}\n")
            << QByteArray(
                   R"({"outbounds":[{"settings":{"vnext":[{"users":[{"id":"5c0e7a91-2d4b-4f6c-9e3a-b71d0c8f2e45"}],)"
                   R"("address":"127.0.0.1","port":8080}]}}]})")
            << "null"
            << "null";
    }

    void resetsTheLinkFile() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, loggedAddress);
        QFETCH(QString, loggedPort);
        writeFile(linkFile(), before);
        LogCapture log;
        core_config::resetLinkConfig();
        QCOMPARE(readFile(linkFile()), after);
        // The new address and port are logged first, then the old ones, then the success line.
        QCOMPARE(log.lines(), (QStringList{"传入数据 ================================> 127.0.0.1", "8080",
                                           "打印json数据================================> " + loggedAddress,
                                           loggedPort, "JSON文件已成功修改。"}));
        // The replaced user id is never logged.
        QVERIFY(!log.contains(QStringLiteral("old-user")));
    }

    // None of these rows gives a usable first user under outbounds, so the reset must leave them
    // alone.
    void leavesAnUnusableLinkFileAlone_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"outbounds\": [");
        QTest::newRow("no outbounds") << QByteArray(R"({"inbounds":[]})");
        QTest::newRow("empty outbounds") << QByteArray(R"({"outbounds":[]})");
        QTest::newRow("no vnext") << QByteArray(R"({"outbounds":[{"settings":{"servers":[]}}]})");
        QTest::newRow("empty users") << QByteArray(
            R"({"outbounds":[{"settings":{"vnext":[{"users":[]}]}}]})");
        QTest::newRow("user not an object")
            << QByteArray(R"({"outbounds":[{"settings":{"vnext":[{"users":["x"]}]}}]})");
        QTest::newRow("top level is a list") << QByteArray(R"([{"outbounds":[]}])");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xff\xfe\"}");
    }

    void leavesAnUnusableLinkFileAlone() {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeFile(linkFile(), content);
        LogCapture log;
        core_config::resetLinkConfig();
        // A missing file is not created.
        QCOMPARE(QFile::exists(linkFile()), !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(readFile(linkFile()), content);
        // No success line for any unusable file.
        QVERIFY(!log.contains(QStringLiteral("JSON文件已成功修改。")));
    }

    void theShippedLinkFileResets() {
        // The build lays link/config.json beside the test programs as beside the client.
        const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/link/config.json");
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        writeFile(linkFile(), readFile(shipped));
        core_config::resetLinkConfig();
        // Parsed with ordered_json, so the test reads the written members in file order.
        const auto config = nlohmann::ordered_json::parse(readFile(linkFile()).toStdString());
        // The first vnext server of the first outbound, which is the one the reset rewrites.
        const auto& server = config["outbounds"][0]["settings"]["vnext"][0];
        QCOMPARE(QString::fromStdString(config["outbounds"][0]["protocol"].get<std::string>()),
                 QString("vmess"));
        QCOMPARE(QString::fromStdString(server["address"].get<std::string>()), QString("127.0.0.1"));
        QCOMPARE(server["port"].get<int>(), 8080);
        QCOMPARE(QString::fromStdString(server["users"][0]["id"].get<std::string>()),
                 QString("5c0e7a91-2d4b-4f6c-9e3a-b71d0c8f2e45"));
        // Members the reset does not touch, such as routing, survive it.
        QVERIFY(config.contains("routing"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(CoreConfigTest)
#include "core_config_test.moc"
