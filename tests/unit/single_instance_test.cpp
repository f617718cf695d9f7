#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondClaimAsksTheFirstToShowItself() {
        const QString key = QStringLiteral("nimbrel-test-") + QUuid::createUuid().toString(QUuid::Id128);
        SingleInstance first(key);
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second(key);
        QVERIFY(!second.claim());
        QVERIFY(activations.wait(3000));
        QCOMPARE(activations.size(), 1);
    }

    void claimAfterTheFirstEndedSucceeds() {
        const QString key = QStringLiteral("nimbrel-test-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            SingleInstance first(key);
            QVERIFY(first.claim());
        }
        SingleInstance again(key);
        QVERIFY(again.claim());
    }

    // The real program: a second start exits at once and the running window is asked to the front.
    void secondProgramExitsAndRaisesTheFirst() {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../nimbrel");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing answers: the first instance stays on its loading screen.
        environment.insert(QStringLiteral("NIMBREL_API_CANDIDATES"), QStringLiteral("http://127.0.0.1:1"));
        environment.insert(QStringLiteral("USER"), QStringLiteral("single-instance-test"));

        QProcess first;
        QByteArray firstOutput;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        connect(&first, &QProcess::readyRead, this, [&] { firstOutput += first.readAll(); });
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(firstOutput.contains("执行pingHm"), firstOutput.constData(), 10000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("another instance is running"));
        QTRY_VERIFY_WITH_TIMEOUT(firstOutput.contains("another start asked to show the window"), 5000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
