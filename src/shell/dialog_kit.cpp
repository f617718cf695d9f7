/*
 * Keeps one dialog at a time: confirm or single overwrite whatever is shown and emit changed.
 */
#include "shell/dialog_kit.h"

DialogKit::DialogKit(QObject* parent) : QObject(parent) {
}

void DialogKit::confirm(const QString& title, const QString& text, const QString& cancelText,
                        const QString& okText, Action onCancel, Action onConfirm) {
    m_kind = QStringLiteral("confirm");
    m_title = title;
    m_text = text;
    m_cancelText = cancelText;
    m_okText = okText;
    m_onCancel = std::move(onCancel);
    m_onOk = std::move(onConfirm);
    emit changed();
}

void DialogKit::single(const QString& title, const QString& text, const QString& buttonText, Action onPress) {
    m_kind = QStringLiteral("single");
    m_title = title;
    m_text = text;
    // A single dialog has no cancel action, so pressCancel and pressOutside ignore it.
    m_cancelText.clear();
    m_okText = buttonText;
    m_onCancel = nullptr;
    m_onOk = std::move(onPress);
    emit changed();
}

void DialogKit::pressCancel() {
    if (m_kind != QLatin1String("confirm"))
        return;
    // Copied first because close() clears m_onCancel; the action then runs with the dialog already
    // closed, so it may open another.
    Action action = m_onCancel;
    close();
    if (action)
        action();
}

void DialogKit::pressOk() {
    if (m_kind.isEmpty())
        return;
    // The dialog stays up: the caller's clean-up runs while it is still shown.
    Action action = m_onOk;
    if (action)
        action();
}

void DialogKit::pressOutside() {
    pressCancel();
}

void DialogKit::close() {
    if (m_kind.isEmpty())
        return;
    m_kind.clear();
    m_onCancel = nullptr;
    m_onOk = nullptr;
    emit changed();
}
