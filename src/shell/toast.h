#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The toast overlay: one message at a time above every page. A later toast replaces an
// earlier one; a busy indicator stays until dismissed or replaced.
class Toast : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr int kDefaultDisplayMs = 2000;

    explicit Toast(QObject* parent = nullptr);

    void showLoading(const QString& text);
    void showSuccess(const QString& text, int displayMs = kDefaultDisplayMs);
    void showError(const QString& text, int displayMs = kDefaultDisplayMs);
    void showInfo(const QString& text, int displayMs = kDefaultDisplayMs);
    Q_INVOKABLE void dismiss();

    [[nodiscard]] bool isVisible() const { return !m_kind.isEmpty(); }
    // "loading", "success", "error", "info", or empty when nothing is shown.
    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QString text() const { return m_text; }

signals:
    void changed();
    // Every toast shown, in order; tests and the demo log follow it.
    void shown(const QString& kind, const QString& text);

private:
    void show(const QString& kind, const QString& text, int displayMs);

    QString m_kind;
    QString m_text;
    QTimer m_hideTimer;
};
