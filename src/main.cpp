#include "connection/connection.h"
#include "platform/single_instance.h"
#include "platform/tray.h"
#include "platform/tray_icon.h"
#include "shell/app_services.h"
#include "shell/command_line.h"
#include "shell/exit_handling.h"
#include "shell/log.h"
#include "shell/scene_graph_choice.h"
#include "shell/shell.h"
#include "shell/window_control.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NimbrelPlugin)

int main(int argc, char* argv[]) {
    if (const std::optional<int> answered = command_line::answer(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("NimbrelVPN"));
    QApplication::setOrganizationName(QStringLiteral("Nimbrel"));
    // The window's end takes the connection down before the program quits (see exit handling).
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    // The one connection of the process; the pages come and go around it.
    Connection connection;
    AppServices::setConnection(&connection);

    // The window shows itself once window control reports it ready; start-up does not wait for it.
    WindowControl& window = AppServices::window();
    WindowOptions options;
    options.title = QStringLiteral("Nimbrel加速器");
    window.waitUntilReadyToShow(options, [&window] {
        window.show();
        window.focus();
    });

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        logLine(QStringLiteral("another start asked to show the window"));
        window.bringToFront();
    });

    installExitHandling(app, connection, window);
    // Left from a run that did not end cleanly (a crash, a power cut); nothing connects before it.
    connection.cleanUpAfterEarlierRun();

    scene_graph::applyForThisMachine();
    shell::prepareStyleAndFonts();
    QQmlApplicationEngine engine;
    QQuickWindow* mainWindow = shell::loadMainWindow(engine);
    if (!mainWindow)
        return 1;
    // Start-up measurements: one line when the first frame is on screen.
    if (qEnvironmentVariableIsSet("NIMBREL_REPORT_FIRST_FRAME")) {
        QObject::connect(
            mainWindow, &QQuickWindow::frameSwapped, mainWindow,
            [] { logLine(QStringLiteral("first frame")); }, Qt::SingleShotConnection);
    }
    std::unique_ptr<TrayIcon> trayIcon;
    shell::afterFirstFrame(mainWindow, [&trayIcon] {
        // The stored login token, read before the home page's first request needs it (the
        // loading screen's server discovery does not). Its library is loaded on first use.
        static_cast<void>(AppServices::secretStore());
        // The menu's widgets are not needed to show the window.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            trayIcon = std::make_unique<TrayIcon>(AppServices::tray());
    });
    return QApplication::exec();
}
