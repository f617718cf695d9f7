/*
 * Keeps the registered listeners in order and lets the last one added answer the tray menu. Each
 * menu action becomes a call on that listener or, when none is registered, on the window.
 */
#include "platform/tray.h"

#include "shell/app_services.h"
#include "shell/window_control.h"

#include <algorithm>

// A listener that is already present keeps its place instead of moving to the end, so adding it
// again does not make it current.
void Tray::addListener(TrayListener* listener) {
    if (!hasListener(listener))
        m_listeners.push_back(listener);
}

void Tray::removeListener(TrayListener* listener) {
    std::erase(m_listeners, listener);
}

bool Tray::hasListener(const TrayListener* listener) const {
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

// The newest listener is current. Removing it hands the menu back to the one added before it.
TrayListener* Tray::current() const {
    return m_listeners.empty() ? nullptr : m_listeners.back();
}

QString Tray::connectionActionText() const {
    const TrayListener* listener = current();
    return listener && listener->isConnected() ? QStringLiteral("断开") : QStringLiteral("连接");
}

bool Tray::canToggleConnection() const {
    return current() != nullptr;
}

void Tray::toggleConnection() {
    if (TrayListener* listener = current())
        listener->toggleConnection();
}

void Tray::showWindow() {
    AppServices::window().bringToFront();
}

// With no listener, quitting destroys the window directly, and no listener cleanup runs.
void Tray::quit() {
    if (TrayListener* listener = current())
        listener->quitFromTray();
    else
        AppServices::window().destroy();
}
