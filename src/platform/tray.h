#pragma once

#include <vector>

// Something that wants the system tray's events. The client shows no tray menu yet, so only the
// registration exists.
class TrayListener {
public:
    virtual ~TrayListener() = default;
};

class Tray {
public:
    void addListener(TrayListener* listener);
    void removeListener(TrayListener* listener);
    [[nodiscard]] bool hasListener(const TrayListener* listener) const;

private:
    std::vector<TrayListener*> m_listeners;
};
