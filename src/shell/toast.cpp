/*
 * Holds the one toast shown now: each show replaces kind and text, emits changed and shown, and
 * restarts the hide timer; a displayMs of zero or less, as for loading, keeps it until dismiss,
 * which clears both and emits changed only if something was shown.
 */
#include "shell/toast.h"

Toast::Toast(QObject* parent) : QObject(parent) {
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &Toast::dismiss);
}

void Toast::showLoading(const QString& text) {
    show(QStringLiteral("loading"), text, 0);
}

void Toast::showSuccess(const QString& text, int displayMs) {
    show(QStringLiteral("success"), text, displayMs);
}

void Toast::showError(const QString& text, int displayMs) {
    show(QStringLiteral("error"), text, displayMs);
}

void Toast::showInfo(const QString& text, int displayMs) {
    show(QStringLiteral("info"), text, displayMs);
}

void Toast::dismiss() {
    m_hideTimer.stop();
    if (m_kind.isEmpty())
        return;
    m_kind.clear();
    m_text.clear();
    emit changed();
}

void Toast::show(const QString& kind, const QString& text, int displayMs) {
    m_kind = kind;
    m_text = text;
    if (displayMs > 0)
        m_hideTimer.start(displayMs);
    else
        m_hideTimer.stop();
    emit changed();
    emit shown(kind, text);
}
