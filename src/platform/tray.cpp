#include "platform/tray.h"

#include <algorithm>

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
