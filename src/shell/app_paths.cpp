/*
 * The base directory is the executable's unless a test has set another; join and assetUrl build
 * paths on top of it.
 */
#include "shell/app_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenBase() {
    static QString base;
    return base;
}
} // namespace

QString AppPaths::baseDirectory() {
    // An empty override counts as none set, so setBaseDirectory with an empty string returns to
    // the executable's directory.
    if (!overriddenBase().isEmpty())
        return overriddenBase();
    return QCoreApplication::applicationDirPath().trimmed();
}

void AppPaths::setBaseDirectory(const QString& directory) {
    overriddenBase() = directory;
}

QString AppPaths::join(std::initializer_list<QString> parts) {
    QString path = baseDirectory();
    for (const QString& part : parts)
        path += QDir::separator() + part;
    return path;
}

QUrl AppPaths::assetUrl(const QString& relativePath) {
    return QUrl::fromLocalFile(baseDirectory() + QLatin1Char('/') + relativePath);
}
