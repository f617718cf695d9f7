// The Qt side of the Windows system proxy: runs the WinINet calls after the caller went on and
// logs what failed. Every decision is in platform/windows/wininet_proxy, which runs under Wine.
#include "platform/system_proxy.h"
#include "platform/windows/wininet_proxy.h"
#include "shell/log.h"

#include <QTimer>

namespace {
class WinInetSystemProxy : public SystemProxy {
public:
    void setHttpProxy(const QString& host, quint16 port) override {
        QTimer::singleShot(0, [wideHost = host.toStdWString(), port] {
            if (!wininet_proxy::setHttpProxy(wideHost, port).succeeded())
                logLine(QStringLiteral("System proxy change failed: WinINet refused the proxy"));
        });
    }
    void clear(ChangeDone done) override {
        QTimer::singleShot(0, [done] {
            const bool cleared = wininet_proxy::clear().succeeded();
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
            ProxySetting result;
            result.manual = setting->manual;
            if (setting->address) {
                result.host = QString::fromStdWString(setting->address->host);
                result.port = setting->address->port;
            }
            done(result);
        });
    }
};
} // namespace

std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    return std::make_unique<WinInetSystemProxy>();
}
