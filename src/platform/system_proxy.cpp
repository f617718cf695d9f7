/*
 * Provides the platform's SystemProxy. On Windows that is a WinINet-backed class whose calls each
 * run later from the event loop. Elsewhere it is the desktop-session proxy chosen from
 * XDG_CURRENT_DESKTOP.
 */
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
    void clear(ChangeDone done) override {
        // done gets WinINet's result after any failure is logged, and an empty done is skipped.
        QTimer::singleShot(0, [done] {
            const bool cleared = wininet_proxy::clear();
            if (!cleared)
                logLine(QStringLiteral("System proxy change failed: WinINet refused the reset"));
            if (done)
                done(cleared);
        });
    }
    void read(ReadDone done) override {
        QTimer::singleShot(0, [done] {
            const auto setting = wininet_proxy::read();
            if (!setting) {
                done(std::nullopt);
                return;
            }
            // "host:port" for every protocol is what this client writes; other forms are not ours.
            const QString server = QString::fromStdWString(setting->server);
            const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
            ProxySetting result;
            result.manual = setting->manual;
            result.host = colon < 0 ? server : server.left(colon);
            result.port = colon < 0 ? 0 : static_cast<quint16>(server.mid(colon + 1).toUInt());
            done(result);
        });
    }
};
} // namespace

std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    return std::make_unique<WinInetSystemProxy>();
}
#else
// XDG_CURRENT_DESKTOP is read once, at creation, to choose GNOME or KDE handling.
std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    const QString currentDesktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    return std::make_unique<DesktopSystemProxy>(DesktopSystemProxy::desktopFromEnvironment(currentDesktop));
}
#endif
