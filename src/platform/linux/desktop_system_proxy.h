#pragma once

#include "platform/linux/command_queue.h"
#include "platform/system_proxy.h"

#include <QString>

// The proxy setting of the Linux desktop session: GNOME through gsettings, KDE through its
// kioslaverc plus the signal that makes running programs read it again.
class DesktopSystemProxy : public SystemProxy {
public:
    enum class Desktop { Gnome, Kde };

    // The desktop named by XDG_CURRENT_DESKTOP (a ":"-separated list); GNOME's settings otherwise.
    [[nodiscard]] static Desktop desktopFromEnvironment(const QString& currentDesktop);

    explicit DesktopSystemProxy(Desktop desktop);

    void setHttpProxy(const QString& host, quint16 port) override;
    void clear(ChangeDone done) override;
    void read(ReadDone done) override;

    // The changes still running or waiting (tests wait for it to become idle).
    [[nodiscard]] CommandQueue& queue() { return m_queue; }

private:
    void appendGsettings(const QString& schema, const QString& key, const QString& value,
                         ChangeDone done = {});
    void appendKde(const QString& key, const QString& value, ChangeDone done = {});
    void appendKdeReparse(ChangeDone done = {});
    void readKdeValue(const QString& key, std::function<void(std::optional<QString>)> done);

    Desktop m_desktop;
    CommandQueue m_queue;
};
