#include "platform/linux/desktop_system_proxy.h"

#include <QStandardPaths>

namespace {
const QString kProxySchema = QStringLiteral("org.gnome.system.proxy");

QString kwriteconfigProgram() {
    for (const char* name : {"kwriteconfig6", "kwriteconfig5"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    // Not installed: the queue logs that it can not be started.
    return QStringLiteral("kwriteconfig5");
}
} // namespace

DesktopSystemProxy::Desktop DesktopSystemProxy::desktopFromEnvironment(const QString& currentDesktop) {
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

void DesktopSystemProxy::clear() {
    if (m_desktop == Desktop::Kde) {
        // 0 = no proxy.
        appendKde(QStringLiteral("ProxyType"), QStringLiteral("0"));
        appendKdeReparse();
        return;
    }
    appendGsettings(kProxySchema, QStringLiteral("mode"), QStringLiteral("none"));
}

void DesktopSystemProxy::appendGsettings(const QString& schema, const QString& key, const QString& value) {
    m_queue.append({QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value}});
}

void DesktopSystemProxy::appendKde(const QString& key, const QString& value) {
    m_queue.append({kwriteconfigProgram(),
                    {QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
                     QStringLiteral("Proxy Settings"), QStringLiteral("--key"), key, value}});
}

void DesktopSystemProxy::appendKdeReparse() {
    m_queue.append(
        {QStringLiteral("dbus-send"),
         {QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
          QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"), QStringLiteral("string:")}});
}
