#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWindow>

#include <functional>
#include <vector>

struct WindowOptions {
    QSize size{500, 820};
    bool center = true;
    QString title;
    bool normalTitleBar = true;
};

// Receives window events by name ("close", "move", "resize", "focus", "blur", "minimize", ...).
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowEvent(const QString& eventName) = 0;
};

// Control of the one main window. Works before the window exists: options and flags are kept and
// applied once a window is attached.
class WindowControl : public QObject {
    Q_OBJECT

public:
    explicit WindowControl(QObject* parent = nullptr);

    // Calls ready once a window is attached, after applying the options.
    void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready);
    void attach(QWindow* window);

    void show();
    void focus();
    // Shows, raises and focuses the window (a second start of the program asks for this).
    void bringToFront();
    void setResizable(bool resizable);
    void setPreventClose(bool prevent);
    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);
    // Closes the window for good, which ends the program.
    void destroy();

    [[nodiscard]] bool isResizable() const { return m_resizable; }
    [[nodiscard]] bool isPreventClose() const { return m_preventClose; }
    [[nodiscard]] bool isDestroyed() const { return m_destroyed; }
    [[nodiscard]] QWindow* window() const { return m_window; }
    [[nodiscard]] bool hasListener(WindowListener* listener) const;

    // Reports an event to every listener; the window's event filter calls it, tests may too.
    void notify(const QString& eventName);

signals:
    // The window is gone for good: destroyed, or closed from a page that does not intercept it.
    void windowDestroyed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOptions();
    void applyResizable();

    QPointer<QWindow> m_window;
    WindowOptions m_options;
    std::function<void()> m_ready;
    bool m_waitingForWindow = false;
    bool m_resizable = true;
    bool m_preventClose = false;
    bool m_destroyed = false;
    std::vector<WindowListener*> m_listeners;
};
