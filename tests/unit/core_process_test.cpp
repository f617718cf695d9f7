#include "app/app_paths.h"
#include "home/core_config.h"
#include "home/core_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The core's placeholder write must only scrub the configuration of its own start.
class CoreProcessTest : public QObject {
    Q_OBJECT

private:
    static QByteArray configText() {
        QFile file(AppPaths::join({QStringLiteral("connect"), QStringLiteral("config.json")}));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void olderPlaceholderLeavesANewerConfigurationAlone() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        AppPaths::setBaseDirectory(base.path());
        QVERIFY(QDir().mkpath(base.filePath("connect")));
        QFile core(base.filePath("connect/ray"));
        QVERIFY(core.open(QIODevice::WriteOnly));
        core.write("#!/bin/sh\nexec sleep 5\n");
        core.close();
        core.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Wide margins: a loaded CI machine may oversleep by a few hundred milliseconds.
        const CoreProcess::Timing timing{0, 2000};
        core_config::loadNewJsonData(QStringLiteral(R"({"id":"tmpUserId"})"), QStringLiteral("first"));
        CoreProcess::start(timing);
        QTest::qWait(1000);
        // A reconnect before the first start's placeholder is due.
        core_config::loadNewJsonData(QStringLiteral(R"({"id":"tmpUserId"})"), QStringLiteral("second"));
        CoreProcess::start(timing);

        QTest::qWait(1500); // the first placeholder was due 500 ms ago, the second is due in 500 ms
        QCOMPARE(configText(), QByteArray(R"({"id":"second"})"));
        QTRY_VERIFY_WITH_TIMEOUT(configText().contains("m2vq7zkp5=8xw1t"), 5000);
        QVERIFY(!configText().contains("second"));
        AppPaths::setBaseDirectory(QString());
    }
};

QTEST_MAIN(CoreProcessTest)
#include "core_process_test.moc"
