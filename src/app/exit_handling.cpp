#include "app/exit_handling.h"

#include "app/log.h"
#include "home/exit_cleanup.h"
#include "platform/termination_signals.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace {
// Long enough for the proxy tool and the core's end; short enough for a session manager's patience.
constexpr int kSessionEndWaitMs = 3000;
} // namespace

void installExitHandling(QGuiApplication& app, std::function<void()> quit) {
    auto* terminations = new TerminationSignals(&app);
    QObject::connect(terminations, &TerminationSignals::received, &app, [quit](int signalNumber) {
        logLine(QStringLiteral("Received signal %1; cleaning up before exit").arg(signalNumber));
        cleanUpBeforeExit(quit);
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) {
        logLine(QStringLiteral("The desktop session ends; cleaning up before exit"));
        cleanUpBeforeExitAndWait(kSessionEndWaitMs);
    });
}
