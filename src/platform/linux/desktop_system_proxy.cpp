/*
 * Applies and reads the desktop session's HTTP proxy by turning each request into external
 * commands on the member CommandQueue: gsettings for GNOME, or kwriteconfig/kreadconfig plus a
 * dbus-send signal for KDE. The desktop is fixed at construction and picks the branch in every
 * method. Because the queue runs its commands one after another in append order, a change made of
 * several steps is applied in that order. Each command's callback adapts the tool's exit status
 * and output to the SystemProxy callbacks.
 */
#include "platform/linux/desktop_system_proxy.h"

#include "platform/linux/proxy_setting_parse.h"

#include <QStandardPaths>

#include <memory>

namespace {
const QString kProxySchema = QStringLiteral("org.gnome.system.proxy");

// kwriteconfig6 / kwriteconfig5, kreadconfig6 / kreadconfig5: whichever is installed.
QString kdeConfigProgram(const char* stem) {
    const QString name = QString::fromLatin1(stem);
    // Version 6 is tried before 5, so kwriteconfig6 wins when both are on PATH.
    for (const char* version : {"6", "5"}) {
        const QString found = QStandardPaths::findExecutable(name + QLatin1String(version));
        if (!found.isEmpty())
            return found;
    }
    // Not installed: the queue logs that it can not be started.
    return name + QLatin1Char('5');
}

// An empty ChangeDone yields an empty function, not a wrapper that would call a null target.
std::function<void(bool, const QByteArray&)> ignoreOutput(const SystemProxy::ChangeDone& done) {
    if (!done)
        return {};
    return [done](bool succeeded, const QByteArray&) {
        done(succeeded);
    };
}
} // namespace

DesktopSystemProxy::Desktop DesktopSystemProxy::desktopFromEnvironment(const QString& currentDesktop) {
    // Each ':'-separated entry is trimmed and compared case-insensitively. So "ubuntu:GNOME" gives
    // Gnome and "X-Cinnamon:kde" gives Kde, while an unset variable gives Gnome.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.trimmed().compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return Desktop::Kde;
    }
    return Desktop::Gnome;
}

DesktopSystemProxy::DesktopSystemProxy(Desktop desktop) : m_desktop(desktop) {
}

void DesktopSystemProxy::setHttpProxy(const QString& host, quint16 port) {
    const QString portText = QString::number(port);
    if (m_desktop == Desktop::Kde) {
        const QString address = QStringLiteral("http://") + host + QLatin1Char(' ') + portText;
        appendKde(QStringLiteral("httpProxy"), address);
        appendKde(QStringLiteral("httpsProxy"), address);
        // 1 = manual settings.
        appendKde(QStringLiteral("ProxyType"), QStringLiteral("1"));
        // Queued last, so running programs reread the setting only after the type is written.
        appendKdeReparse();
        return;
    }
    // Addresses first, so the switch to manual never points at stale ones.
    for (const QString& kind : {QStringLiteral("http"), QStringLiteral("https")}) {
        appendGsettings(kProxySchema + QLatin1Char('.') + kind, QStringLiteral("host"), host);
        appendGsettings(kProxySchema + QLatin1Char('.') + kind, QStringLiteral("port"), portText);
    }
    appendGsettings(kProxySchema, QStringLiteral("mode"), QStringLiteral("manual"));
}

void DesktopSystemProxy::clear(ChangeDone done) {
    if (m_desktop == Desktop::Kde) {
        // 0 = no proxy. The change is made once written; the signal only tells running programs.
        auto written = std::make_shared<bool>(false);
        appendKde(QStringLiteral("ProxyType"), QStringLiteral("0"),
                  [written](bool succeeded) { *written = succeeded; });
        appendKdeReparse([written, done = std::move(done)](bool) {
            if (done)
                done(*written);
        });
        return;
    }
    // The stored host and port stay in place.
    appendGsettings(kProxySchema, QStringLiteral("mode"), QStringLiteral("none"), std::move(done));
}

void DesktopSystemProxy::read(ReadDone done) {
    if (m_desktop == Desktop::Kde) {
        // httpProxy is read only from ProxyType's callback and only after ProxyType was read. A
        // failure of either read reports nullopt.
        readKdeValue(QStringLiteral("ProxyType"), [this, done](const std::optional<QString>& type) {
            if (!type) {
                done(std::nullopt);
                return;
            }
            readKdeValue(QStringLiteral("httpProxy"), [type, done](const std::optional<QString>& address) {
                if (!address)
                    done(std::nullopt);
                else
                    done(proxy_setting_parse::fromKdeValues(*type, *address));
            });
        });
        return;
    }
    // A failed run gives nullopt. Otherwise the listing is parsed, and that is also nullopt when
    // it holds no mode line.
    m_queue.append({QStringLiteral("gsettings"),
                    {QStringLiteral("list-recursively"), kProxySchema},
                    [done](bool succeeded, const QByteArray& output) {
                        done(succeeded ? proxy_setting_parse::fromGsettingsListing(output) : std::nullopt);
                    }});
}

void DesktopSystemProxy::appendGsettings(const QString& schema, const QString& key, const QString& value,
                                         ChangeDone done) {
    m_queue.append(
        {QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}, ignoreOutput(done)});
}

void DesktopSystemProxy::appendKde(const QString& key, const QString& value, ChangeDone done) {
    m_queue.append({kdeConfigProgram("kwriteconfig"),
                    {QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
                     QStringLiteral("Proxy Settings"), QStringLiteral("--key"), key, value},
                    ignoreOutput(done)});
}

void DesktopSystemProxy::readKdeValue(const QString& key, std::function<void(std::optional<QString>)> done) {
    m_queue.append({kdeConfigProgram("kreadconfig"),
                    {QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
                     QStringLiteral("Proxy Settings"), QStringLiteral("--key"), key},
                    [done](bool succeeded, const QByteArray& output) {
                        // Trimmed, so the tool's trailing newline is not part of the value.
                        done(succeeded ? std::optional<QString>(QString::fromUtf8(output).trimmed())
                                       : std::nullopt);
                    }});
}

void DesktopSystemProxy::appendKdeReparse(ChangeDone done) {
    // Carries one empty string argument.
    m_queue.append(
        {QStringLiteral("dbus-send"),
         {QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
          QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"), QStringLiteral("string:")},
         ignoreOutput(done)});
}

std::unique_ptr<SystemProxy> createPlatformSystemProxy() {
    const QString currentDesktop = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    return std::make_unique<DesktopSystemProxy>(DesktopSystemProxy::desktopFromEnvironment(currentDesktop));
}
