#include "platform/core_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Whether a running process is the bundled core: by the file it runs, never by its name alone.
// The Windows side of the same question runs under Wine (tests/windows/).
class CorePlatformTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_base;

    // A stand-in core: a copy of sleep(1) under the given path, running.
    std::unique_ptr<QProcess> startCopy(const QString& relativePath) {
        const QString path = m_base.filePath(relativePath);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QFile::copy("/bin/sleep", path))
            return nullptr;
        auto process = std::make_unique<QProcess>();
        process->start(path, {"60"});
        if (!process->waitForStarted(5000))
            return nullptr;
        return process;
    }

private slots:
    void recognisesTheCoreByItsFile() {
        QVERIFY(m_base.isValid());
        const auto ours = startCopy("connect/ray");
        const auto theirs = startCopy("other/ray");
        QVERIFY(ours && theirs);
        const std::string core = m_base.filePath("connect/ray").toStdString();
        QVERIFY(QFile::link(m_base.filePath("connect"), m_base.filePath("link-to-connect")));

        QVERIFY(core_platform::runsExecutable(ours->processId(), core));
        QVERIFY(core_platform::runsExecutable(ours->processId(),
                                              m_base.filePath("other/../link-to-connect/ray").toStdString()));
        QCOMPARE(QString::fromStdString(core_platform::executablePath(ours->processId())),
                 QFileInfo(m_base.filePath("connect/ray")).canonicalFilePath());
        QVERIFY(!core_platform::runsExecutable(theirs->processId(), core));
        QVERIFY(!core_platform::runsExecutable(QCoreApplication::applicationPid(), core));
        QVERIFY(
            !core_platform::runsExecutable(ours->processId(), m_base.filePath("connect/gone").toStdString()));
        QVERIFY(!core_platform::runsExecutable(ours->processId(), ""));
        QVERIFY(!core_platform::runsExecutable(0, core));
        QVERIFY(!core_platform::runsExecutable(-1, core));

        // A core file replaced while the old one still runs: the running process is no longer it.
        QVERIFY(QFile::remove(m_base.filePath("connect/ray")));
        QVERIFY(QFile::copy("/bin/sleep", m_base.filePath("connect/ray")));
        QVERIFY(!core_platform::runsExecutable(ours->processId(), core));

        for (QProcess* process : {ours.get(), theirs.get()}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(CorePlatformTest)
#include "core_platform_test.moc"
