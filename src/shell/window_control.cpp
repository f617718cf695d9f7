/*
 * Keeps the settings of the one main window and hands its events to listeners. Options and the
 * ready callback given before a window exists are held until attach() receives one; attach() then
 * makes this object the window's event filter, applies the size limits and the options, and runs
 * the callback once. The event filter turns window events into names for notify() and holds back a
 * close while closing is prevented. destroy() and an unprevented close both set m_destroyed, after
 * which show(), focus() and bringToFront() do nothing, and windowDestroyed is emitted at most
 * once.
 */
#include "shell/window_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <algorithm>

WindowControl::WindowControl(QObject* parent) : QObject(parent) {
}

// A second call replaces the kept options and callback; an earlier callback that has not run yet
// is dropped.
void WindowControl::waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) {
    m_options = options;
    m_ready = std::move(ready);
    m_waitingForWindow = true;
    // With a window already attached, the options are applied and ready runs now rather than at
    // the next attach().
    if (m_window)
        attach(m_window);
}

// Attaching the same window again keeps its filter and only re-applies the size limits; the
// options and ready run only while a wait is pending.
void WindowControl::attach(QWindow* window) {
    if (m_window != window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    if (!m_window)
        return;
    applyResizable();
    if (m_waitingForWindow) {
        m_waitingForWindow = false;
        applyOptions();
        // std::exchange clears m_ready before the call, so a callback that attaches again cannot
        // run itself a second time.
        if (auto ready = std::exchange(m_ready, nullptr))
            ready();
    }
}

void WindowControl::applyOptions() {
    m_window->resize(m_options.size);
    if (!m_options.title.isEmpty())
        m_window->setTitle(m_options.title);
    if (m_options.center) {
        // Centers on the window's own screen, else the primary one. Example: an available area of
        // 1920x1040 at (0,0) has its center at (959,519); the default 500x820 size moves the
        // window to (709,109).
        if (QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_window->setPosition(area.center() -
                                  QPoint(m_options.size.width() / 2, m_options.size.height() / 2));
        }
    }
}

void WindowControl::show() {
    if (m_window && !m_destroyed)
        m_window->show();
}

void WindowControl::focus() {
    if (m_window && !m_destroyed)
        m_window->requestActivate();
}

void WindowControl::bringToFront() {
    if (!m_window || m_destroyed)
        return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowControl::setResizable(bool resizable) {
    m_resizable = resizable;
    applyResizable();
}

// A fixed window is pinned to whatever size it has at this call, by equal minimum and maximum.
void WindowControl::applyResizable() {
    if (!m_window)
        return;
    if (m_resizable) {
        m_window->setMinimumSize(QSize(0, 0));
        // The largest size Qt accepts for a window, so the bound no longer limits it.
        m_window->setMaximumSize(QSize(16777215, 16777215));
    } else {
        m_window->setMinimumSize(m_window->size());
        m_window->setMaximumSize(m_window->size());
    }
}

void WindowControl::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

void WindowControl::addListener(WindowListener* listener) {
    if (!hasListener(listener))
        m_listeners.push_back(listener);
}

void WindowControl::removeListener(WindowListener* listener) {
    std::erase(m_listeners, listener);
}

bool WindowControl::hasListener(WindowListener* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

// The copy lets listeners change the list while it is walked; the hasListener check skips one
// removed by an earlier listener in the same round, and one added during the round first hears the
// next event.
void WindowControl::notify(const QString& eventName) {
    // A listener may remove itself while handling the event.
    const auto listeners = m_listeners;
    for (WindowListener* listener : listeners) {
        if (hasListener(listener))
            listener->onWindowEvent(eventName);
    }
}

void WindowControl::destroy() {
    if (m_destroyed)
        return;
    // Set before close() so the Close branch of eventFilter does not emit windowDestroyed a second
    // time, and preventClose is cleared so that close is not held back.
    m_destroyed = true;
    m_preventClose = false;
    if (m_window)
        m_window->close();
    emit windowDestroyed();
}

bool WindowControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    // A prevented close is ignored and consumed; listeners get "close" and decide what happens,
    // for instance asking the user first.
    case QEvent::Close:
        if (m_preventClose && !m_destroyed) {
            event->ignore();
            notify(QStringLiteral("close"));
            return true;
        }
        // Closed by the user from a page that does not intercept it: the window is gone for good,
        // and the program ends the way it does after destroy().
        if (!m_destroyed) {
            m_destroyed = true;
            emit windowDestroyed();
        }
        break;
    case QEvent::Move:
        notify(QStringLiteral("move"));
        break;
    case QEvent::Resize:
        notify(QStringLiteral("resize"));
        break;
    case QEvent::FocusIn:
        notify(QStringLiteral("focus"));
        break;
    case QEvent::FocusOut:
        notify(QStringLiteral("blur"));
        break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates state = m_window->windowStates();
        // A window can carry both flags at once; minimized is checked first and wins.
        if (state & Qt::WindowMinimized)
            notify(QStringLiteral("minimize"));
        else if (state & Qt::WindowMaximized)
            notify(QStringLiteral("maximize"));
        else
            notify(QStringLiteral("restore"));
        break;
    }
    default:
        break;
    }
    // Events are only watched, never consumed here, so the window still handles them itself.
    return false;
}
