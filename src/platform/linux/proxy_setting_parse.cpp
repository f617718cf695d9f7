/*
 * Turns the text printed by gsettings and by KDE's config reader into a ProxySetting. Values are
 * matched by schema and key, unquote strips GVariant quoting, and portOf validates ports. Only the
 * http settings feed host and port, and for gsettings the presence of a mode line alone decides
 * whether a result exists.
 */
#include "platform/linux/proxy_setting_parse.h"

#include <QList>
#include <QUrl>

namespace proxy_setting_parse {
namespace {

// A GVariant string as gsettings prints it: '...' or "..." with backslash escapes.
QString unquote(const QString& value) {
    // The value is left as is unless it has at least two characters and starts and ends with the
    // same quote. Inside, a backslash keeps the next character as it is, so 'it\'s' becomes it's.
    if (value.size() < 2 || !(value.startsWith(QLatin1Char('\'')) || value.startsWith(QLatin1Char('"'))) ||
        value.back() != value.front())
        return value;
    QString text;
    const QString inner = value.mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        text.append(inner.at(i));
    }
    return text;
}

std::optional<quint16> portOf(const QString& text) {
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    // Signs, letters and empty text fail toUInt, and "70000" is over the range, so each gives
    // nullopt.
    if (!ok || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

std::optional<ProxySetting> fromGsettingsListing(const QByteArray& listing) {
    std::optional<QString> mode;
    ProxySetting setting;
    for (const QByteArray& rawLine : listing.split('\n')) {
        // "<schema> <key> <value>"; the value may hold spaces.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
        const qsizetype secondSpace = line.indexOf(QLatin1Char(' '), firstSpace + 1);
        // Lines with fewer than three fields, such as blank ones, are skipped.
        if (firstSpace < 0 || secondSpace < 0)
            continue;
        const QString schema = line.left(firstSpace);
        const QString key = line.mid(firstSpace + 1, secondSpace - firstSpace - 1);
        const QString value = line.mid(secondSpace + 1);
        if (schema == QLatin1String("org.gnome.system.proxy") && key == QLatin1String("mode"))
            mode = unquote(value);
        else if (schema == QLatin1String("org.gnome.system.proxy.http") && key == QLatin1String("host"))
            setting.host = unquote(value);
        else if (schema == QLatin1String("org.gnome.system.proxy.http") && key == QLatin1String("port"))
            setting.port = portOf(value).value_or(0);
    }
    // Without a mode line the listing counts as unreadable, even if host and port were found.
    if (!mode)
        return std::nullopt;
    // 'none' and 'auto' both count as not manual.
    setting.manual = *mode == QLatin1String("manual");
    return setting;
}

ProxySetting fromKdeValues(const QString& proxyType, const QString& httpProxy) {
    ProxySetting setting;
    setting.manual = proxyType.trimmed() == QLatin1String("1");
    QString address = httpProxy.trimmed();
    // KDE writes "scheme://host port"; the URL form with a colon is read as well.
    const qsizetype space = address.lastIndexOf(QLatin1Char(' '));
    std::optional<quint16> port;
    if (space > 0) {
        port = portOf(address.mid(space + 1));
        address = address.left(space);
    }
    // A bare host needs a scheme, or QUrl reads it as a path.
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    const QUrl url(address);
    setting.host = url.host();
    setting.port = port.value_or(url.port() > 0 ? static_cast<quint16>(url.port()) : 0);
    return setting;
}

} // namespace proxy_setting_parse
