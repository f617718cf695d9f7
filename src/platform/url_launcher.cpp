/*
 * Hands addresses to the desktop's browser only after a strict check, and logs each refusal or
 * failure. openInBrowser is the virtual step that actually opens the address.
 */
#include "platform/url_launcher.h"

#include "shell/log.h"

#include <QDesktopServices>
#include <QUrl>

bool UrlLauncher::isWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool UrlLauncher::openUrl(const QString& address) {
    if (!isWebAddress(address)) {
        logLine(QStringLiteral("refused to open a non-web address"));
        return false;
    }
    if (!openInBrowser(address)) {
        logLine(QStringLiteral("could not open the browser for ") + address);
        return false;
    }
    return true;
}

bool UrlLauncher::openInBrowser(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}
