/*
 * Tests PreferenceStore's read, write and remove. It points XDG_CONFIG_HOME at a temporary folder
 * so the preference file lands there, and installs a fresh MemorySecretStore in AppServices before
 * each test. Ordinary keys are expected to appear as key=value lines in the preference file. The
 * token is expected only in the secret store, which is looked up again at each read.
 */
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "platform/secret_store.h"
#include "shell/app_services.h"
#include "support/memory_secret_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class PreferenceStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;
    // AppServices owns the store; this pointer is kept so tests can inspect the store's contents
    // directly.
    MemorySecretStore* m_secrets = nullptr;

    // The preference file as it is on disk, once the store has saved its changes.
    [[nodiscard]] QByteArray preferenceFile() const {
        // Changes reach the file only once pending events run, so events are processed before the
        // file is read. A missing file reads as empty.
        QCoreApplication::processEvents();
        QFile file(m_configHome.filePath("Nimbrel/NimbrelVPN.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        // Set before the store is first used, so every test's file lives in the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void init() {
        // A new store for each test, so a token written in one test is not seen by another.
        auto secrets = std::make_unique<MemorySecretStore>();
        m_secrets = secrets.get();
        AppServices::setSecretStore(std::move(secrets));
    }

    void valuesAreVisibleAtOnce_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("defLine") << preference_key::selectedLine;
        QTest::newRow("defLineId") << preference_key::selectedLineId;
        QTest::newRow("defRegion") << preference_key::selectedRegion;
        QTest::newRow("token") << preference_key::token;
    }

    void valuesAreVisibleAtOnce() {
        QFETCH(QString, key);
        QCOMPARE(PreferenceStore::read(key), std::nullopt);
        PreferenceStore::write(key, "日本-东京 1");
        QCOMPARE(PreferenceStore::read(key), std::optional<QString>("日本-东京 1"));
        // An empty value is stored as empty and stays distinct from an absent key, which reads as
        // nullopt.
        PreferenceStore::write(key, "");
        QCOMPARE(PreferenceStore::read(key), std::optional<QString>(""));
        PreferenceStore::remove(key);
        QCOMPARE(PreferenceStore::read(key), std::nullopt);
        // Removing what is not there is harmless.
        PreferenceStore::remove(key);
        QCOMPARE(PreferenceStore::read(key), std::nullopt);
    }

    void preferencesReachTheFile() {
        PreferenceStore::write(preference_key::selectedLineId, "17");
        PreferenceStore::write(preference_key::selectedRegion, "HK-1");
        const QByteArray written = preferenceFile();
        QVERIFY2(written.contains("defLineId=17"), written.constData());
        QVERIFY(written.contains("defRegion=HK-1"));
        PreferenceStore::remove(preference_key::selectedRegion);
        // Removing a key also removes its line from the file.
        QVERIFY(!preferenceFile().contains("defRegion"));
    }

    void tokenGoesToTheSecretStoreOnly() {
        PreferenceStore::write(preference_key::selectedLine, "1.2.3.4");
        PreferenceStore::write(preference_key::token, "secret-token-value");
        QCOMPARE(m_secrets->value(preference_key::token), std::optional<QString>("secret-token-value"));
        const QByteArray file = preferenceFile();
        QVERIFY(file.contains("defLine=1.2.3.4"));
        QVERIFY(!file.contains("secret-token-value"));
        // Neither the token's value nor its key name may appear in the file.
        QVERIFY(!file.contains(preference_key::token.toUtf8()));
        PreferenceStore::remove(preference_key::token);
        QCOMPARE(m_secrets->value(preference_key::token), std::nullopt);
    }

    void tokenReadsTheReplacedStore() {
        auto other = std::make_unique<MemorySecretStore>();
        other->setValue(preference_key::token, "from-other-store");
        AppServices::setSecretStore(std::move(other));
        // The token is read from whichever secret store is installed at the moment of the read.
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("from-other-store"));
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "preference_store_test.moc"
