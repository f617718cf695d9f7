#include "shell/user_feedback.h"

#include "backend/backend_events.h"
#include "connection/connection.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "shell/window_control.h"

void connectBackendFeedback(BackendEvents& events) {
    // The services are looked up at each event: tests give every case fresh ones.
    QObject::connect(&events, &BackendEvents::loginExpired, &events, [] {
        AppServices::window().setPreventClose(false);
        // No page of the ended session stays under the login page. Requests under way together all
        // expire; a second login page would throw away what the user has begun to type.
        Navigator& navigator = AppServices::navigator();
        if (navigator.stack() != QStringList{Navigator::kLoginRoute})
            navigator.resetTo(Navigator::kLoginRoute);
    });
    QObject::connect(&events, &BackendEvents::busyStarted, &events,
                     [](const QString& text) { AppServices::toast().showLoading(text); });
    QObject::connect(&events, &BackendEvents::busyEnded, &events, [](const QString& text) {
        // Something shown since (an error of another request, say) stays.
        Toast& toast = AppServices::toast();
        if (toast.isBusyWith(text))
            toast.dismiss();
    });
    QObject::connect(&events, &BackendEvents::requestFailed, &events,
                     [](const QString& text) { AppServices::toast().showError(text); });
}

void connectConnectionFeedback(Connection& connection) {
    QObject::connect(&connection, &Connection::coreLost, &connection,
                     [] { AppServices::toast().showError(QStringLiteral("加速服务已停止，连接已断开")); });
}
