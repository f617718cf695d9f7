#include "shell/app_paths.h"

#include "platform/core_platform.h"
#include "platform/user_folders.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overriddenBase() {
    static QString base;
    return base;
}

QString inUserFolder(const QString& folder, const QString& kind) {
    return QDir::toNativeSeparators(folder + QStringLiteral("/Nimbrel/") + kind +
                                    QStringLiteral("/config.json"));
}
} // namespace

QString AppPaths::baseDirectory() {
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

QString AppPaths::coreExecutable() {
    return join({QStringLiteral("connect"), QString::fromStdString(core_platform::coreExecutableName())});
}

QString AppPaths::shippedLinkConfig() {
    return join({QStringLiteral("link"), QStringLiteral("config.json")});
}

QString AppPaths::liveCoreConfig() {
    return inUserFolder(user_folders::runtimeFolder(), QStringLiteral("connect"));
}

QString AppPaths::linkConfig() {
    return inUserFolder(user_folders::dataFolder(), QStringLiteral("link"));
}
