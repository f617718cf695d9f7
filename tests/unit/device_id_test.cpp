/*
 * Checks the device identifier: 32 lowercase hex digits derived from the machine id without
 * showing it, the same for the same machine and different between machines. When there is no
 * machine id, a random identifier is stored under the preference deviceIdFallback and reused on
 * later calls. XDG_CONFIG_HOME points to a fresh temporary directory, so the stored fallback
 * starts out absent.
 */
#include "backend/preference_store.h"
#include "platform/device_id.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class DeviceIdTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        // Set before any identifier is asked for, so the fallback test below starts with nothing
        // stored.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void stableAndNotTheRawMachineId() {
        const QString id = deviceIdentifier();
        QCOMPARE(deviceIdentifier(), id);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        const QByteArray machine = QSysInfo::machineUniqueId();
        // Only the first eight characters are looked for. That is enough to catch the raw machine
        // id being copied into the result.
        if (!machine.isEmpty())
            QVERIFY(!id.contains(QString::fromLatin1(machine).left(8)));
    }

    void machinesDiffer() {
        QVERIFY(deviceIdentifierFor("machine-a") != deviceIdentifierFor("machine-b"));
        QCOMPARE(deviceIdentifierFor("machine-a"), deviceIdentifierFor("machine-a"));
    }

    void withoutMachineIdAStoredRandomIdServes() {
        QCOMPARE(PreferenceStore::read("deviceIdFallback"), std::nullopt);
        const QString id = deviceIdentifierFor({});
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        const std::optional<QString> stored = PreferenceStore::read("deviceIdFallback");
        QVERIFY(stored.has_value());
        // The same on every later call, and after a restart (it is kept in the preferences).
        QCOMPARE(deviceIdentifierFor({}), id);
        QCOMPARE(deviceIdentifierFor(stored->toLatin1()), id);
    }
};

QTEST_GUILESS_MAIN(DeviceIdTest)
#include "device_id_test.moc"
