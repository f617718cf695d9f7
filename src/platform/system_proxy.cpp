#include "platform/system_proxy.h"

#include "app/log.h"

#include <QTimer>

#ifdef Q_OS_WIN
#include "platform/windows/wininet_proxy.h"
#else
#include "platform/linux/desktop_system_proxy.h"
#endif

#ifdef Q_OS_WIN
namespace {
// WinINet applies a change in one short call; it still runs after the caller returned, like the
// other platforms' changes.
class WinInetSystemProxy : public SystemProxy {
public:
    void setHttpProxy(const QString& host, quint16 port) override {
        const std::wstring server = (host + QLatin1Char(':') + QString::number(port)).toStdWString();
        QTimer::singleShot(0, [server] {
            if (!wininet_proxy::setHttpProxy(server))
                logLine(QStringLiteral("System proxy change failed: WinINet refused the proxy"));
        });
    }
    void clear() override {
        QTimer::singleShot(0, [] {
            if (!wininet_proxy::clear())
                logLine(QStringLiteral("System proxy change failed: WinINet refused the reset"));
        });
    }
};
} // namespace

std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    return std::make_unique<WinInetSystemProxy>();
}
#else
std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    const QString currentDesktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    return std::make_unique<DesktopSystemProxy>(DesktopSystemProxy::desktopFromEnvironment(currentDesktop));
}
#endif
