/*
 * Exposes the shared services to QML through one singleton: its properties return the objects
 * AppServices holds, and asset paths resolve against AppPaths' base directory.
 */
#include "shell/app_bridge.h"

#include "shell/app_paths.h"
#include "shell/app_services.h"

#include <QFileInfo>

AppBridge* AppBridge::create(QQmlEngine*, QJSEngine*) {
    return new AppBridge();
}

Toast* AppBridge::toast() const {
    return &AppServices::toast();
}
DialogKit* AppBridge::dialogs() const {
    return &AppServices::dialogs();
}
Navigator* AppBridge::navigator() const {
    return &AppServices::navigator();
}

QUrl AppBridge::asset(const QString& relativePath) const {
    return AppPaths::assetUrl(relativePath);
}

bool AppBridge::assetExists(const QString& relativePath) const {
    // Also true when a directory, rather than a file, has that name.
    return QFileInfo::exists(AppPaths::assetUrl(relativePath).toLocalFile());
}
