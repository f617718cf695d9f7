#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Modal dialogs as a service: C++ asks, the window shows, and whoever answers (the user through
// the QML host, or a test) calls the press functions.
class DialogKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QString okText READ okText NOTIFY changed)

public:
    using Action = std::function<void()>;

    explicit DialogKit(QObject* parent = nullptr);

    // Two buttons; a press outside counts as cancel, which closes the dialog. Confirming leaves it
    // open: the caller decides when it goes.
    void confirm(const QString& title, const QString& text, const QString& cancelText, const QString& okText,
                 Action onCancel, Action onConfirm);
    // One button that runs its action and leaves the dialog open; a press outside does nothing.
    void single(const QString& title, const QString& text, const QString& buttonText, Action onPress);

    Q_INVOKABLE void pressCancel();
    Q_INVOKABLE void pressOk();
    Q_INVOKABLE void pressOutside();
    void close();

    [[nodiscard]] bool isVisible() const { return !m_kind.isEmpty(); }
    // "confirm", "single", or empty.
    [[nodiscard]] QString kind() const { return m_kind; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString cancelText() const { return m_cancelText; }
    [[nodiscard]] QString okText() const { return m_okText; }

signals:
    void changed();

private:
    QString m_kind;
    QString m_title;
    QString m_text;
    QString m_cancelText;
    QString m_okText;
    Action m_onCancel;
    Action m_onOk;
};
