#include "platform/user_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace user_folders {
namespace {
constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The mode bits alone: Qt adds the current user's bits beside the owner's.
QFileDevice::Permissions modeOf(const QString& path) {
    return QFile::permissions(path) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
} // namespace

QString runtimeFolder() {
#ifdef Q_OS_WIN
    return dataFolder();
#else
    // Empty when neither $XDG_RUNTIME_DIR nor Qt's stand-in is private to this user.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? dataFolder() : runtime;
#endif
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool makePrivate(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
#ifdef Q_OS_WIN
    if (QDir().mkpath(absolute))
        return true;
#else
    // Each missing level is created private, never widened afterwards: nothing is readable by
    // others for a moment.
    QStringList missing;
    for (QString level = absolute; !QFileInfo::exists(level); level = QFileInfo(level).path()) {
        missing.prepend(level);
        if (level == QFileInfo(level).path())
            break;
    }
    bool made = true;
    for (const QString& level : missing)
        made = made && QDir().mkdir(level, kPrivate);
    if (made && QFileInfo(absolute).isDir() &&
        (modeOf(absolute) == kPrivate || QFile::setPermissions(absolute, kPrivate)))
        return true;
#endif
    return false;
}

} // namespace user_folders
