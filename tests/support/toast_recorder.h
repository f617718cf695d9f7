/*
 * Connects to the application's toast service on construction and appends each shown toast as
 * kind, a colon and text; the destructor disconnects so the lambda, which captures this, does not
 * run after destruction.
 */
#pragma once

#include "shell/app_services.h"
#include "shell/toast.h"

#include <QObject>
#include <QStringList>

// Every toast shown while it lives, as "kind:text".
class ToastRecorder {
public:
    ToastRecorder() {
        m_connection = QObject::connect(&AppServices::toast(), &Toast::shown,
                                        [this](const QString& kind, const QString& text) {
                                            m_shown.append(kind + QLatin1Char(':') + text);
                                        });
    }
    ~ToastRecorder() { QObject::disconnect(m_connection); }
    ToastRecorder(const ToastRecorder&) = delete;
    ToastRecorder& operator=(const ToastRecorder&) = delete;

    [[nodiscard]] const QStringList& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    QMetaObject::Connection m_connection;
    QStringList m_shown;
};
