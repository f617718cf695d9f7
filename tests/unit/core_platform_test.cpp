#include "platform/core_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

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

    // A process is told apart from any other that had or gets its id by when it started: that is
    // what a crashed client's note keeps, and only the very process noted is ever ended.
    void tellsAProcessApartByItsStart() {
        QVERIFY(m_base.isValid());
        // Spaces and parentheses in the name: the start time is found behind them all the same.
        const auto first = startCopy("odd/a) (b c");
        const auto second = startCopy("odd/ray");
        QVERIFY(first && second);
        const qint64 pid = first->processId();
        const std::string identity = core_platform::processIdentity(pid);
        QVERIFY(!identity.empty());
        QCOMPARE(core_platform::processIdentity(pid), identity);
        QVERIFY(!core_platform::processIdentity(second->processId()).empty());
        for (const qint64 none : {qint64(0), qint64(-1), qint64(1) << 40})
            QVERIFY(core_platform::processIdentity(none).empty());

        // The same id with another start is another process: left running.
        const std::string otherStart = identity.substr(0, identity.find('/')) + "/1";
        QCOMPARE(core_platform::endProcess(pid, otherStart), core_platform::EndResult::NotRunning);
        QCOMPARE(core_platform::endProcess(pid, ""), core_platform::EndResult::NotRunning);
        QVERIFY(!first->waitForFinished(300));

        QCOMPARE(core_platform::endProcess(pid, identity), core_platform::EndResult::Ended);
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        QVERIFY(core_platform::processIdentity(pid).empty());
        QCOMPARE(core_platform::endProcess(pid, identity), core_platform::EndResult::NotRunning);
        QCOMPARE(second->state(), QProcess::Running);

        // Another user's process: it runs, and it is not this user's to end.
        const std::string init = core_platform::processIdentity(1);
        if (!init.empty() && ::geteuid() != 0)
            QCOMPARE(core_platform::endProcess(1, init), core_platform::EndResult::Failed);

        second->kill();
        second->waitForFinished(5000);
    }

    // A core killed with its client ends, but keeps its id until someone reaps it (in a container
    // whose first process never does, for as long as it runs): it is not running any more.
    void anEndedProcessNotYetReapedIsNotRunning() {
        // The shell's child ends; the program the shell turns into never waits for it.
        QProcess parent;
        parent.start("sh", {"-c", "sleep 0.01 & exec sleep 60"});
        QVERIFY(parent.waitForStarted(5000));
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(parent.processId());
        qint64 zombie = 0;
        QTRY_VERIFY([&] {
            QFile file(children);
            zombie = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(zombie));
            return zombie > 0 && stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        }());
        QVERIFY(core_platform::processIdentity(zombie).empty());
        QCOMPARE(core_platform::endProcess(zombie, "any/1"), core_platform::EndResult::NotRunning);
        parent.kill();
        parent.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(CorePlatformTest)
#include "core_platform_test.moc"
