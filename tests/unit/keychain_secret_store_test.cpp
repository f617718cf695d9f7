// test-needs: session
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "platform/keychain_secret_store.h"
#include "shell/app_services.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

// Runs against the real credential store of a private D-Bus session (gnome-keyring, unlocked).
// The program also serves as the "client" in child processes, so that a restart is a real one.
namespace {
// Upper bound for every wait here: loading, pending writes and child processes. A wait that runs
// out fails the check instead of hanging.
constexpr int kWaitMs = 20000;
const QString kKey = QStringLiteral("tokenStorage");

// Each call gives a service name not used before, so entries left in the keyring by earlier tests
// or runs never show up in a new store.
QString uniqueService() {
    return QStringLiteral("NimbrelVPN-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

// Spins the event loop until the store's asynchronous first read has finished, and returns false
// after kWaitMs.
bool waitLoaded(const SecretStore& store) {
    return QTest::qWaitFor([&] { return store.isLoaded(); }, kWaitMs);
}

// Spins the event loop until no write or removal is still on its way to the credential store, so a
// later store with the same service reads the result.
bool waitJobs(const KeychainSecretStore& store) {
    return QTest::qWaitFor([&] { return store.pendingJobs() == 0; }, kWaitMs);
}

// Child "login": stores a token and a chosen line as the login and line pages do, then ends once
// the credential store has the token.
int childLogin(const QString& token, const QString& lineId) {
    PreferenceStore::write(preference_key::token, token);
    PreferenceStore::write(preference_key::selectedLineId, lineId);
    // Exit code 3 tells the parent that the app's secret store is not the keychain-backed kind, so
    // there is nothing to wait on.
    auto* store = dynamic_cast<KeychainSecretStore*>(&AppServices::secretStore());
    if (!store)
        return 3;
    // While writes are pending, the event loop runs until jobsFinished. Returning at once would
    // end the process before the keyring has the token, and the restarted child would find none.
    if (store->pendingJobs() > 0) {
        QObject::connect(store, &KeychainSecretStore::jobsFinished, QCoreApplication::instance(),
                         [] { QCoreApplication::exit(0); });
        return QCoreApplication::exec();
    }
    return 0;
}

// Child "request": a fresh start that sends one request at once; the token must already be on it.
int childRequest(const QString& baseUrl, const QString& lineId) {
    // The server answers on /ssr/ssr-user/dueDate, so the base URL gets the /ssr prefix and the
    // request path adds the rest.
    AppServices::accountServer().baseUrl = baseUrl + QStringLiteral("/ssr");
    AppServices::http().get(
        nullptr, QStringLiteral("/ssr-user/dueDate"), {},
        [lineId](const QJsonObject&) {
            // Exit 0 only if the chosen line also survived the restart. 4 means the line differs,
            // and 5 below means the request failed.
            QCoreApplication::exit(PreferenceStore::read(preference_key::selectedLineId) == lineId ? 0 : 4);
        },
        [](const std::optional<QJsonObject>&) { QCoreApplication::exit(5); });
    return QCoreApplication::exec();
}

// Child "no-store": no D-Bus session at all. The secret lives in memory, one log line says so.
int childWithoutCredentialStore(const QString& token) {
    KeychainSecretStore store(uniqueService(), {kKey});
    QObject::connect(&store, &SecretStore::loaded, QCoreApplication::instance(), [&store, token] {
        // Checks that, with no credential store, the first value is absent and that a write and a
        // removal show at once in memory. The second write must leave no job pending, because
        // nothing is sent anywhere. Any failed step makes the exit code 6.
        bool ok = !store.isAvailable() && !store.value(kKey);
        store.setValue(kKey, token);
        ok = ok && store.value(kKey) == token;
        store.remove(kKey);
        ok = ok && !store.value(kKey);
        store.setValue(kKey, token);
        ok = ok && store.value(kKey) == token && store.pendingJobs() == 0;
        QCoreApplication::exit(ok ? 0 : 6);
    });
    return QCoreApplication::exec();
}

struct ChildRun {
    // Stays -1 when the child crashed or was killed after the timeout, so an exit code of 0 means
    // the child really ran to its end.
    int exitCode = -1;
    QByteArray output;
};

ChildRun runChild(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merged channels keep stdout and stderr in one buffer, which the tests print on failure and
    // search for leaked tokens.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
    // The parent's event loop keeps running: its loopback server answers the child.
    if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, kWaitMs))
        child.kill();
    child.waitForFinished(kWaitMs);
    ChildRun run;
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAll();
    return run;
}

// Every file below dir that holds text in plain form.
QStringList filesContaining(const QString& dir, const QByteArray& text) {
    QStringList found;
    // Hidden files are included and subdirectories are walked, so a token written to a dotfile
    // deep under dir is still found. Files that cannot be opened are skipped.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}
} // namespace

class KeychainSecretStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run inside scripts/in-test-session");
        QVERIFY(m_configHome.isValid());
        // Set before any child starts, so the children inherit it through systemEnvironment and
        // their preference files land under this directory, where the tests search.
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
    }

    void keepsValuesForTheNextStore() {
        const QString service = uniqueService();
        {
            KeychainSecretStore first(service, {kKey});
            QVERIFY(waitLoaded(first));
            QVERIFY(first.isAvailable());
            QCOMPARE(first.value(kKey), std::nullopt);
            first.setValue(kKey, "token-1");
            // Visible at once, before the credential store has it.
            QCOMPARE(first.value(kKey), std::optional<QString>("token-1"));
            // Without this wait the store could be destroyed with the write still pending, and the
            // second store would read nothing.
            QVERIFY(waitJobs(first));
        }
        {
            KeychainSecretStore second(service, {kKey});
            // Loading is asynchronous: right after construction the store has not yet read the
            // keyring.
            QVERIFY(!second.isLoaded());
            QVERIFY(waitLoaded(second));
            QCOMPARE(second.value(kKey), std::optional<QString>("token-1"));
            second.remove(kKey);
            QCOMPARE(second.value(kKey), std::nullopt);
            QVERIFY(waitJobs(second));
        }
        // A third store confirms that the removal reached the keyring and was not only kept in
        // memory.
        KeychainSecretStore third(service, {kKey});
        QVERIFY(waitLoaded(third));
        QCOMPARE(third.value(kKey), std::nullopt);
    }

    void changesWhileLoadingWin_data() {
        QTest::addColumn<bool>("remove");
        QTest::newRow("write") << false;
        QTest::newRow("remove") << true;
    }

    void changesWhileLoadingWin() {
        QFETCH(bool, remove);
        const QString service = uniqueService();
        {
            // Seeds the keyring with "old", which the next store's first read returns after the
            // change below has been made.
            KeychainSecretStore earlier(service, {kKey});
            earlier.setValue(kKey, "old");
            QVERIFY(waitJobs(earlier));
        }
        const std::optional<QString> expected = remove ? std::nullopt : std::optional<QString>("new");
        {
            KeychainSecretStore starting(service, {kKey});
            // Guarantees the change below happens before the first read completes, which is the
            // case under test for both the write and the removal row.
            QVERIFY(!starting.isLoaded());
            if (remove)
                starting.remove(kKey);
            else
                starting.setValue(kKey, "new");
            QVERIFY(waitLoaded(starting));
            // The stale read of "old" does not overwrite the newer change.
            QCOMPARE(starting.value(kKey), expected);
            QVERIFY(waitJobs(starting));
        }
        // A fresh store sees the change in the keyring, not only in the memory of the store that
        // made it.
        KeychainSecretStore after(service, {kKey});
        QVERIFY(waitLoaded(after));
        QCOMPARE(after.value(kKey), expected);
    }

    void restartKeepsTokenAndChosenLine() {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/ssr-user/dueDate", R"({"statusCode":200,"data":"2030-01-01"})");
        // A random token, so any copy found in a file or in output can only come from this run.
        const QString token = QStringLiteral("restart-token-") + QUuid::createUuid().toString(QUuid::Id128);
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

        const ChildRun login = runChild({"login", token, "42"}, environment);
        QVERIFY2(login.exitCode == 0, login.output.constData());
        const ChildRun restarted = runChild({"request", server.baseUrl(), "42"}, environment);
        QVERIFY2(restarted.exitCode == 0, restarted.output.constData());

        const auto requests = server.requestsTo("/ssr/ssr-user/dueDate");
        // Exactly one request arrives, and its token header shows the token was loaded from the
        // keyring before the request was sent.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().headers.value("token"), token.toUtf8());
        // The token is in the credential store only: never in a plain file, never in the log.
        QCOMPARE(filesContaining(m_configHome.path(), token.toUtf8()), QStringList());
        QCOMPARE(filesContaining(qEnvironmentVariable("XDG_DATA_HOME"), token.toUtf8()), QStringList());
        QVERIFY(!login.output.contains(token.toUtf8()));
        QVERIFY(!restarted.output.contains(token.toUtf8()));
        // The chosen line is an ordinary preference.
        QCOMPARE(filesContaining(m_configHome.path(), "defLineId=42").size(), 1);
    }

    void withoutCredentialStoreTheTokenStaysInMemory() {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without a bus address or a display, the child can reach neither the session's keyring
        // nor a prompt.
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        // Runtime, config and data directories all point into one temporary tree, so the search
        // below covers every place the child could write the token.
        environment.insert("XDG_RUNTIME_DIR", elsewhere.path());
        environment.insert("XDG_CONFIG_HOME", elsewhere.path() + "/config");
        environment.insert("XDG_DATA_HOME", elsewhere.path() + "/data");
        const QString token = QStringLiteral("memory-token-") + QUuid::createUuid().toString(QUuid::Id128);

        const ChildRun run = runChild({"no-store", token}, environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        // The fixed log line appears once for the whole child run, not once per write.
        QCOMPARE(run.output.count(QByteArrayLiteral("凭据存储不可用")), 1);
        QVERIFY(!run.output.contains(token.toUtf8()));
        QCOMPARE(filesContaining(elsewhere.path(), token.toUtf8()), QStringList());
    }

    // Last: it locks this session's keychain, which nothing here can unlock again.
    void aLockedKeychainKeepsTheTokenInMemory() {
        // Written while the keyring is still unlocked, so the locked read below has an entry it
        // cannot get at.
        const QString service = uniqueService();
        {
            KeychainSecretStore earlier(service, {kKey});
            earlier.setValue(kKey, "stored-before");
            QVERIFY(waitJobs(earlier));
        }
        // Locks the login collection through the Secret Service D-Bus interface. A nonzero exit
        // fails the test with gdbus's error text.
        QProcess lock;
        lock.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                             "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                             "[objectpath '/org/freedesktop/secrets/collection/login']"});
        QVERIFY(lock.waitForFinished(kWaitMs));
        QVERIFY2(lock.exitCode() == 0, lock.readAllStandardError().constData());

        // Unlocking needs a prompt, which a session without a display can not show: the read finds
        // nothing (the user signs in again), and the first write tells the store it is unavailable.
        LogCapture log;
        KeychainSecretStore store(service, {kKey});
        QVERIFY(waitLoaded(store));
        QCOMPARE(store.value(kKey), std::nullopt);
        store.setValue(kKey, "this-run");
        QVERIFY(waitJobs(store));
        // The store reports itself unavailable only after that first write has failed, and the
        // value stays in memory.
        QVERIFY(!store.isAvailable());
        QCOMPARE(store.value(kKey), std::optional<QString>("this-run"));
        store.setValue(kKey, "this-run-2");
        // Once the store is unavailable, further writes queue no job and take effect in memory at
        // once.
        QCOMPARE(store.pendingJobs(), 0);
        QCOMPARE(store.value(kKey), std::optional<QString>("this-run-2"));
        // One log line for the failure, and the written values never appear in the log.
        QCOMPARE(log.lines().filter(QStringLiteral("凭据存储不可用")).size(), 1);
        QVERIFY(!log.contains(QStringLiteral("this-run")));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // value() returns an empty string for missing arguments, so a short command line passes empty
    // text to the mode function. An unknown mode exits with 2.
    if (arguments.value(1) == QLatin1String("--child")) {
        const QString mode = arguments.value(2);
        if (mode == QLatin1String("login"))
            return childLogin(arguments.value(3), arguments.value(4));
        if (mode == QLatin1String("request"))
            return childRequest(arguments.value(3), arguments.value(4));
        if (mode == QLatin1String("no-store"))
            return childWithoutCredentialStore(arguments.value(3));
        return 2;
    }
    KeychainSecretStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "keychain_secret_store_test.moc"
