/*
 * Writes a shell script at connect/ray that loops while a permit file beside it exists, so a
 * process started from it keeps running until end() deletes the permit; release() deletes all
 * may-run permits and then waits for the application's CoreProcess children to disappear.
 */
#include "support/standing_core.h"

#include "connection/core_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTest>

namespace {
QString connectPath(const QString& baseDirectory, const QString& name) {
    return QDir(baseDirectory).filePath(QStringLiteral("connect/") + name);
}
} // namespace

namespace standing_core {

bool install(const QString& baseDirectory, const QString& permit) {
    if (!QDir(baseDirectory).mkpath(QStringLiteral("connect")))
        return false;
    QFile permitFile(connectPath(baseDirectory, permit));
    if (!permitFile.open(QIODevice::WriteOnly))
        return false;
    // Replaced, not rewritten: a shell still reading the old script must not see new bytes.
    QSaveFile core(connectPath(baseDirectory, QStringLiteral("ray")));
    if (!core.open(QIODevice::WriteOnly))
        return false;
    // The loop looks for the permit in the script's own folder, taken from $0, and polls every 50
    // ms.
    core.write("#!/bin/sh\nwhile [ -e \"$(dirname \"$0\")/" + permit.toUtf8() +
               "\" ]; do sleep 0.05; done\n");
    // Permissions are set on the committed file, since commit puts a new file in place of the old
    // one.
    return core.commit() &&
           QFile::setPermissions(core.fileName(),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void end(const QString& baseDirectory, const QString& permit) {
    QFile::remove(connectPath(baseDirectory, permit));
}

bool release(const QString& baseDirectory) {
    const QDir connect(QDir(baseDirectory).filePath(QStringLiteral("connect")));
    // Permits are matched by name only, so every file starting with may-run is removed.
    for (const QString& permit : connect.entryList({QStringLiteral("may-run*")}, QDir::Files))
        end(baseDirectory, permit);
    // Runs belong to the application until they are over.
    return QTest::qWaitFor(
        [] { return QCoreApplication::instance()->findChildren<CoreProcess*>().isEmpty(); }, 10000);
}

} // namespace standing_core
