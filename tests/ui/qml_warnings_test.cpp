#include "backend/account_server.h"
#include "shell/app_services.h"
#include "shell/dialog_kit.h"
#include "shell/toast.h"
#include "support/qml_warning_catcher.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "support/ui_harness.h"
#include "ui/page_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
QByteArray envelope(const QByteArray& data) {
    return "{\"statusCode\":200,\"statusText\":\"ok\",\"data\":" + data + "}";
}

QStringList qmlWarningLines(const QByteArray& output) {
    QStringList found;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        if (QmlWarningCatcher::isQmlWarning(line))
            found.append(line);
    }
    return found;
}
} // namespace

// No QML warning at start, on the home page, or at the end of the program.
class QmlWarningsTest : public QObject {
    Q_OBJECT

private slots:
    // The real program, from its start through the home page to its end by a signal.
    void programStartHomeAndExit_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void programStartHomeAndExit() {
        QFETCH(int, signal);
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/app/version", envelope("{}"));
        server.setJson("/ssr/windows/version", envelope("{\"windowsVersion\":\"0.0.5\"}"));
        server.setJson("/ssr/ssr-user/dueDate", envelope("\"2031-01-01 00:00:00\""));
        server.setJson("/ssr/ssr-user/linkData", envelope("{\"code\":\"0\"}"));
        server.setJson("/ssr/ssr-line/lines",
                       envelope("[{\"id\":1,\"lineName\":\"香港\",\"lineRegion\":\"HK\",\"userCount\":3,"
                                "\"ssrAddress\":\"a\",\"status\":1}]"));

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("NIMBREL_API_CANDIDATES", server.baseUrl());
        environment.insert("XDG_RUNTIME_DIR", home.path());
        environment.insert("XDG_CONFIG_HOME", home.path());
        QProcess client;
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&client, &QProcess::readyRead, this, [&] { output += client.readAll(); });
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
        output += client.readAll();
        QVERIFY(output.contains("cleaning up before exit"));
        const QStringList warnings = qmlWarningLines(output);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    // At the end of the program the shell's services may go before the window: the overlays
    // then show nothing and say nothing.
    void servicesGoingFirst() {
        QmlWarningCatcher catcher;
        {
            AppServices::accountServer().candidates = QStringList(5, ClientTestEnvironment::refusedUrl());
            UiHarness ui;
            QVERIFY(ui.window());
            AppServices::toast().showLoading("加载中");
            AppServices::dialogs().single("标题", "正文", "确定", [] {});
            QTRY_VERIFY(ui.find("dialogCard") && ui.find("toastCard")->isVisible());
            // What the services' end does to the window's bindings.
            AppServices::resetUi();
            QTest::qWait(50);
            QVERIFY(!ui.find("toastCard")->isVisible());
        }
        QVERIFY2(catcher.warnings().isEmpty(), qPrintable(catcher.warnings().join('\n')));
    }
};

NIMBREL_UI_TEST_MAIN(QmlWarningsTest)
#include "qml_warnings_test.moc"
