/*
 * Runs the built program as child processes and checks its command-line answers. initTestCase
 * starts one client with an offscreen display that runs for the whole test. Each answers row then
 * starts a second process with no usable window system and requires exit code 0, the expected
 * standard output and an empty standard error. It also requires the running client to show no
 * wake-up message and to still be running. Both processes get the same temporary runtime and
 * config directories, so the second one sees the first.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program answers "--help" and "--version" like a desktop program: it prints and ends, with
// no display, and a client that runs already is not disturbed.
class CommandLineTest : public QObject {
    Q_OBJECT

private:
    // The program is expected in the parent of the test binary's directory; initTestCase fails
    // with this path if it is not there.
    QString m_program;
    QTemporaryDir m_runtime;
    // Stays alive from initTestCase to cleanupTestCase; its merged output is appended to
    // m_runningOutput on every readyRead.
    QProcess m_running;
    QByteArray m_runningOutput;

    // Both the resident client and the probed process use this, so they share the runtime and
    // config directories and the same API candidate list.
    [[nodiscard]] QProcessEnvironment environment(bool display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.path());
        environment.insert(QStringLiteral("NIMBREL_API_CANDIDATES"), QStringLiteral("http://127.0.0.1:1"));
        if (display) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // A window system that is not there: starting the toolkit would fail.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        return environment;
    }

private slots:
    void initTestCase() {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../nimbrel");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QVERIFY(m_runtime.isValid());
        // A client already runs in this session.
        m_running.setProcessEnvironment(environment(true));
        // Merging channels puts the client's log output, whichever stream it uses, into the buffer
        // that is searched for the startup line and the wake-up line.
        m_running.setProcessChannelMode(QProcess::MergedChannels);
        connect(&m_running, &QProcess::readyRead, this, [this] { m_runningOutput += m_running.readAll(); });
        m_running.start(m_program, {});
        QVERIFY(m_running.waitForStarted());
        // Tests begin only once the client prints a known startup line, waiting up to 10 seconds,
        // so it is fully running before a second process starts.
        QTRY_VERIFY2_WITH_TIMEOUT(m_runningOutput.contains("执行pingHm"), m_runningOutput.constData(), 10000);
    }

    void cleanupTestCase() {
        // Killed, not asked to quit, and waited for, so no client outlives the test.
        m_running.kill();
        m_running.waitForFinished();
    }

    void answers_data() {
        QTest::addColumn<QStringList>("arguments");
        // An expected output ending in a newline is compared whole; otherwise it is only the help
        // text's first line.
        QTest::addColumn<QString>("output"); // exact, or the first line of the help text
        QTest::newRow("--version") << QStringList{"--version"} << "NimbrelVPN 0.0.5\n";
        QTest::newRow("--help") << QStringList{"--help"} << "用法：nimbrel [选项]";
        QTest::newRow("-h") << QStringList{"-h"} << "用法：nimbrel [选项]";
        // A toolkit option placed before --version must not stop the version answer.
        QTest::newRow("after a toolkit argument")
            << QStringList{"-style", "Material", "--version"} << "NimbrelVPN 0.0.5\n";
    }

    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QProcess program;
        program.setProcessEnvironment(environment(false));
        program.start(m_program, arguments);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        if (output.endsWith('\n')) {
            QCOMPARE(printed, output);
        } else {
            QCOMPARE(printed.section('\n', 0, 0), output);
            // Beyond its first line, the help text must mention both options.
            QVERIFY(printed.contains("--help") && printed.contains("--version"));
        }
        QCOMPARE(program.readAllStandardError(), QByteArray());
        // The running client was not woken.
        QCoreApplication::processEvents();
        QVERIFY(!m_runningOutput.contains("another start asked to show the window"));
        QCOMPARE(m_running.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
