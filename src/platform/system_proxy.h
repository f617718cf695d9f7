#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the system's HTTP proxy is set to.
struct ProxySetting {
    // A fixed proxy is in use (not "none" and not automatic).
    bool manual = false;
    QString host;
    quint16 port = 0;

    [[nodiscard]] bool pointsAt(const QString& proxyHost, quint16 proxyPort) const {
        return manual && host == proxyHost && port == proxyPort;
    }
};

// The operating system's proxy setting. Every call starts its work and returns at once; changes
// are made in the order they were asked for, and a failed change is written to the log.
class SystemProxy {
public:
    // Whether the change was made.
    using ChangeDone = std::function<void(bool succeeded)>;
    // The current setting, or nothing when it can not be read.
    using ReadDone = std::function<void(const std::optional<ProxySetting>& setting)>;

    virtual ~SystemProxy() = default;
    virtual void setHttpProxy(const QString& host, quint16 port) = 0;
    // done may be empty.
    virtual void clear(ChangeDone done) = 0;
    // Reads the setting after every change asked for before.
    virtual void read(ReadDone done) = 0;
};

// The implementation for the platform the client runs on.
[[nodiscard]] std::unique_ptr<SystemProxy> createPlatformSystemProxy();
