#include "support/scripted_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
QByteArray envelope(const QByteArray& data) {
    return R"({"statusCode":200,"statusText":"ok","data":)" + data + "}";
}

// Warnings of the QML engine name the file and line they come from.
QStringList qmlWarnings(const QByteArray& output) {
    static const QRegularExpression warning(QStringLiteral(R"(\.qml:\d+|TypeError|ReferenceError|QML\s)"));
    QStringList found;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        if (warning.match(line).hasMatch())
            found.append(line);
    }
    return found;
}
} // namespace

// The real program, from its start through the home page to its end, writes no QML warning.
class QmlWarningsTest : public QObject {
    Q_OBJECT

private slots:
    void startHomeAndExit_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void startHomeAndExit() {
        QFETCH(int, signal);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/app/version", envelope("{}"));
        server.setJson("/ssr/windows/version", envelope(R"({"windowsVersion":"0.0.5"})"));
        server.setJson("/ssr/ssr-user/dueDate", envelope(R"("2031-01-01 00:00:00")"));
        server.setJson("/ssr/ssr-user/linkData", envelope(R"({"code":"0"})"));
        server.setJson(
            "/ssr/ssr-line/lines",
            envelope(R"([{"id":1,"lineName":"香港","lineRegion":"HK","userCount":3,"ssrAddress":"a",)"
                     R"("status":1}])"));

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("NIMBREL_API_CANDIDATES", server.baseUrl());
        environment.insert("XDG_RUNTIME_DIR", home.path());
        environment.insert("XDG_CONFIG_HOME", home.path());
        QProcess client;
        client.setProcessEnvironment(environment);
        QByteArray output;
        QByteArray errors;
        connect(&client, &QProcess::readyReadStandardOutput, this,
                [&] { output += client.readAllStandardOutput(); });
        connect(&client, &QProcess::readyReadStandardError, this,
                [&] { errors += client.readAllStandardError(); });
        client.start(QCoreApplication::applicationDirPath() + "/../nimbrel", {});
        QVERIFY(client.waitForStarted());
        // On the home page: its panels asked for the lines and the due date.
        QTRY_VERIFY2_WITH_TIMEOUT(!server.requestsTo("/ssr/ssr-line/lines").isEmpty() &&
                                      !server.requestsTo("/ssr/ssr-user/dueDate").isEmpty(),
                                  output.constData(), 20000);
        QTest::qWait(500);
        ::kill(pid_t(client.processId()), signal);
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 10000);
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        errors += client.readAllStandardError();
        const QStringList warnings = qmlWarnings(errors + output);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

QTEST_GUILESS_MAIN(QmlWarningsTest)
#include "qml_warnings_test.moc"
