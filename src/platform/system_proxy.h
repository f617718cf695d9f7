#pragma once

#include <QString>

#include <memory>

// The operating system's proxy setting. Both calls start the change and return at once; a failed
// change is written to the log only.
class SystemProxy {
public:
    virtual ~SystemProxy() = default;
    virtual void setHttpProxy(const QString& host, quint16 port) = 0;
    virtual void clear() = 0;
};

// The implementation for the platform the client runs on.
[[nodiscard]] std::unique_ptr<SystemProxy> createPlatformSystemProxy();
