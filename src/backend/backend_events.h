#pragma once

#include <QObject>
#include <QString>

// What the backend client tells the user interface. The requests only report; the application
// shell decides how that shows (the login page, the busy overlay, toasts). The services hold the
// one the client uses.
class BackendEvents : public QObject {
    Q_OBJECT

signals:
    // A request was answered with status 440; the stored token is gone already.
    void loginExpired();
    // A request with a busy text is under way; busyEnded follows once it no longer concerns the user.
    void busyStarted(const QString& text);
    void busyEnded(const QString& text);
    // A request failed with a text for the user.
    void requestFailed(const QString& text);
};
