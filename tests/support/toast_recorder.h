#pragma once

#include "shell/app_services.h"
#include "shell/toast.h"

#include <QMetaEnum>
#include <QObject>
#include <QStringList>

// Every toast shown while it lives, as "kind:text" ("loading", "success", "error", "info").
class ToastRecorder {
public:
    ToastRecorder() {
        m_connection = QObject::connect(&AppServices::toast(), &Toast::shown,
                                        [this](Toast::Kind kind, const QString& text) {
                                            m_shown.append(kindName(kind) + QLatin1Char(':') + text);
                                        });
    }
    ~ToastRecorder() { QObject::disconnect(m_connection); }
    ToastRecorder(const ToastRecorder&) = delete;
    ToastRecorder& operator=(const ToastRecorder&) = delete;

    [[nodiscard]] const QStringList& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    static QString kindName(Toast::Kind kind) {
        return QString::fromLatin1(QMetaEnum::fromType<Toast::Kind>().valueToKey(static_cast<int>(kind)))
            .toLower();
    }

    QMetaObject::Connection m_connection;
    QStringList m_shown;
};
