#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The toast overlay: one message at a time above every page. A later toast replaces an
// earlier one; a busy indicator stays until dismissed or replaced.
class Toast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the shell's one overlay is App.toast")
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    enum class Kind { None, Loading, Success, Error, Info };
    Q_ENUM(Kind)

    static constexpr int kDefaultDisplayMs = 2000;

    explicit Toast(QObject* parent = nullptr);

    void showLoading(const QString& text);
    void showSuccess(const QString& text, int displayMs = kDefaultDisplayMs);
    void showError(const QString& text, int displayMs = kDefaultDisplayMs);
    void showInfo(const QString& text, int displayMs = kDefaultDisplayMs);
    Q_INVOKABLE void dismiss();

    [[nodiscard]] bool isVisible() const { return m_kind != Kind::None; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    // Whether the busy indicator with this text is on screen.
    [[nodiscard]] bool isBusyWith(const QString& text) const {
        return m_kind == Kind::Loading && m_text == text;
    }
    [[nodiscard]] QString text() const { return m_text; }

signals:
    void changed();
    // Every toast shown, in order; tests and the demo log follow it.
    void shown(Toast::Kind kind, const QString& text);

private:
    void show(Kind kind, const QString& text, int displayMs);

    Kind m_kind = Kind::None;
    QString m_text;
    QTimer m_hideTimer;
};
