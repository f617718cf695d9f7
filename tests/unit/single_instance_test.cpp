/*
 * Checks SingleInstance claims. The first holder of a key wins, and a second claim under the same
 * key fails and makes the first emit activationRequested. A key is free again once its holder is
 * destroyed. A data-driven case builds runtime folders with chosen permissions and environment
 * variables to pin where defaultKey puts the socket, and checks that an empty key lets every claim
 * succeed. The last two cases start the real client twice with an API address where nothing
 * answers: once with separate runtime folders, once with a shared one.
 */
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {
// Sets or unsets an environment variable for one scope.
class ScopedVariable {
public:
    // Saves the old value, or the fact that there was none, before changing the variable. The
    // destructor can then restore exactly the earlier state, including unset.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is disabled so that each saved value is restored by exactly one destructor.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Qt names its stand-in folder after the effective user.
QString userName() {
    // Gives an empty name when the effective user has no password entry.
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}
} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondClaimAsksTheFirstToShowItself() {
        // A fresh random key per run keeps this case apart from other cases and other runs on the
        // same machine.
        const QString key = QStringLiteral("nimbrel-test-") + QUuid::createUuid().toString(QUuid::Id128);
        SingleInstance first(key);
        QVERIFY(first.claim());
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second(key);
        QVERIFY(!second.claim());
        // The request reaches the first instance asynchronously, so the spy waits up to three
        // seconds for exactly one emission.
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

    // Where the socket lies, by what the session offers.
    void socketLiesInThePrivateRuntimeFolder_data() {
        QTest::addColumn<QString>("runtimeDir");    // "private", "shared" (0755), "unset"
        QTest::addColumn<QString>("standIn");       // the stand-in under TMPDIR: "absent", "not private"
        QTest::addColumn<QString>("expectedPlace"); // "runtime", "stand-in", "none"
        QTest::newRow("XDG_RUNTIME_DIR") << "private"
                                         << "absent"
                                         << "runtime";
        QTest::newRow("unset: Qt's private stand-in") << "unset"
                                                      << "absent"
                                                      << "stand-in";
        QTest::newRow("not private: the stand-in") << "shared"
                                                   << "absent"
                                                   << "stand-in";
        QTest::newRow("unset, stand-in not private: no socket") << "unset"
                                                                << "not private"
                                                                << "none";
    }

    void socketLiesInThePrivateRuntimeFolder() {
        QFETCH(QString, runtimeDir);
        QFETCH(QString, standIn);
        QFETCH(QString, expectedPlace);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString runtime = temp.filePath("runtime");
        QVERIFY(QDir().mkdir(runtime));
        // The private folder gets owner-only access; the shared one also grants read and search to
        // group and others, as 0755 would.
        QVERIFY(QFile::setPermissions(runtime, runtimeDir == "private"
                                                   ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadGroup | QFile::ExeGroup |
                                                         QFile::ReadOther | QFile::ExeOther));
        const QString tmp = temp.filePath("tmp");
        QVERIFY(QDir().mkdir(tmp));
        // The runtime-<user> folder under TMPDIR. The rows expect the key here when
        // XDG_RUNTIME_DIR is unset or points at a folder that is not private.
        const QString standInDir = tmp + "/runtime-" + userName();
        if (standIn == "not private") {
            QVERIFY(QDir().mkdir(standInDir));
            // 0x7777 sets every Qt permission flag, so the pre-made folder is open to everyone. In
            // this row defaultKey must return an empty key.
            QVERIFY(QFile::setPermissions(standInDir, QFile::Permissions(0x7777)));
        }
        // Both variables are restored when the test returns, in reverse order of these
        // declarations.
        ScopedVariable tmpDir("TMPDIR", tmp);
        ScopedVariable xdg("XDG_RUNTIME_DIR",
                           runtimeDir == "unset" ? std::nullopt : std::optional<QString>(runtime));

        // Example: with runtimeDir "unset" and standIn "absent", the key must be
        // <temp>/tmp/runtime-<user>/nimbrelvpn.socket.
        const QString key = SingleInstance::defaultKey();
        if (expectedPlace == "runtime")
            QCOMPARE(key, runtime + "/nimbrelvpn.socket");
        else if (expectedPlace == "stand-in")
            QCOMPARE(key, standInDir + "/nimbrelvpn.socket");
        else
            QCOMPARE(key, QString());

        SingleInstance first(key);
        QVERIFY(first.claim());
        if (!key.isEmpty()) {
            QVERIFY(QFileInfo(key).exists());
            // In Qt's permission flags, 0x0077 covers the group and other bits. The socket's
            // folder must grant none of them.
            QCOMPARE(QFileInfo(QFileInfo(key).path()).permissions() & 0x0077, QFile::Permissions());
            SingleInstance second(key);
            QVERIFY(!second.claim());
        } else {
            // Nothing to ask: the start goes on.
            SingleInstance second(key);
            QVERIFY(second.claim());
        }
    }

    // Any process may listen under the old shared name in the temp folder; that is no client of
    // this user's.
    void aListenerInTheSharedTempFolderIsNoReasonToExit() {
        // A private runtime folder is set, so the claim looks there. The old-name listener in the
        // shared namespace must not make the claim fail.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        ScopedVariable xdg("XDG_RUNTIME_DIR", runtime.path());
        QLocalServer squatter;
        // Removing any leftover socket under the old name lets the squatter listen on it.
        QLocalServer::removeServer("nimbrelvpn-" + qEnvironmentVariable("USER"));
        QVERIFY(squatter.listen("nimbrelvpn-" + qEnvironmentVariable("USER")));
        SingleInstance instance;
        QVERIFY(instance.claim());
    }

    // Two sessions (each with its own runtime folder) run a client each, side by side.
    void twoSessionsRunSideBySide() {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../nimbrel");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QTemporaryDir first;
        QTemporaryDir second;
        QList<std::shared_ptr<QProcess>> clients;
        QList<std::shared_ptr<QByteArray>> outputs;
        // Each client gets its own runtime and config folder, so the two sockets differ. The
        // port-1 address keeps both waiting on the server.
        for (const QTemporaryDir* runtime : {&first, &second}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            environment.insert(QStringLiteral("NIMBREL_API_CANDIDATES"),
                               QStringLiteral("http://127.0.0.1:1"));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime->path());
            auto client = std::make_shared<QProcess>();
            auto output = std::make_shared<QByteArray>();
            client->setProcessEnvironment(environment);
            client->setProcessChannelMode(QProcess::MergedChannels);
            // The buffer is held through a shared pointer captured by value, so it outlives this
            // loop iteration.
            connect(client.get(), &QProcess::readyRead, this,
                    [client, output] { *output += client->readAll(); });
            client->start(program, {});
            QVERIFY(client->waitForStarted());
            clients.append(client);
            outputs.append(output);
        }
        for (qsizetype i = 0; i < clients.size(); ++i) {
            // Within ten seconds each client must log the marker line, still be running, and never
            // have printed the "another instance" notice. The collected output is the failure
            // message.
            QTRY_VERIFY2_WITH_TIMEOUT(outputs[i]->contains("执行pingHm"), outputs[i]->constData(), 10000);
            QCOMPARE(clients[i]->state(), QProcess::Running);
            QVERIFY(!outputs[i]->contains("another instance is running"));
        }
        // Both clients are killed and reaped so no process outlives the test.
        for (const auto& client : clients) {
            client->kill();
            client->waitForFinished();
        }
    }

    // The real program: a second start exits at once and the running window is asked to the front.
    void secondProgramExitsAndRaisesTheFirst() {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../nimbrel");
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing answers: the first instance stays on its loading screen.
        environment.insert(QStringLiteral("NIMBREL_API_CANDIDATES"), QStringLiteral("http://127.0.0.1:1"));
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // Both processes get this one runtime folder, so the second finds the first's socket.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

        QProcess first;
        QByteArray firstOutput;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        connect(&first, &QProcess::readyRead, this, [&] { firstOutput += first.readAll(); });
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // Waiting for the marker line ensures the first is up before the second starts.
        QTRY_VERIFY2_WITH_TIMEOUT(firstOutput.contains("执行pingHm"), firstOutput.constData(), 10000);

        QProcess second;
        second.setProcessEnvironment(environment);
        // The second's output is not read by a slot, so its standard output is read whole after it
        // exits.
        second.start(program, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("another instance is running"));
        // The first logs the show request asynchronously, hence the retry for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(firstOutput.contains("another start asked to show the window"), 5000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
