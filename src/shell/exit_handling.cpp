#include "shell/exit_handling.h"

#include "connection/connection.h"
#include "platform/termination_signals.h"
#include "shell/log.h"
#include "shell/window_control.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
// Long enough for the proxy tool and the core's end; short enough for a session manager's patience.
constexpr int kCleanUpWaitMs = 3000;

// Takes the connection down, then quits; a clean-up that hangs does not keep the program alive.
void cleanUpAndQuit(Connection& connection, const std::function<void()>& quit) {
    auto quitOnce = [quit, quitted = std::make_shared<bool>(false)] {
        if (std::exchange(*quitted, true))
            return;
        quit();
    };
    connection.disconnect(Connection::Reason::Exiting, quitOnce);
    QTimer::singleShot(kCleanUpWaitMs, &connection, quitOnce);
}

// For the session manager, which wants the clean-up done before its handler returns.
void cleanUpAndWait(Connection& connection) {
    QEventLoop loop;
    auto finished = std::make_shared<bool>(false);
    // A clean-up that finishes after the time-out finds the loop gone.
    connection.disconnect(Connection::Reason::Exiting, [finished, waiting = QPointer<QEventLoop>(&loop)] {
        *finished = true;
        if (waiting)
            waiting->quit();
    });
    if (*finished)
        return;
    QTimer::singleShot(kCleanUpWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

void installExitHandling(QGuiApplication& app, Connection& connection, WindowControl& window,
                         std::function<void()> quit) {
    if (!quit)
        quit = [] {
            QCoreApplication::quit();
        };
    QObject::connect(&window, &WindowControl::windowDestroyed, &connection,
                     [&connection, quit] { cleanUpAndQuit(connection, quit); });
    auto* terminations = new TerminationSignals(&app);
    QObject::connect(
        terminations, &TerminationSignals::received, &connection, [&connection, quit](int signalNumber) {
            logLine(QStringLiteral("Received signal %1; cleaning up before exit").arg(signalNumber));
            cleanUpAndQuit(connection, quit);
        });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &connection, [&connection](QSessionManager&) {
        logLine(QStringLiteral("The desktop session ends; cleaning up before exit"));
        cleanUpAndWait(connection);
    });
}
