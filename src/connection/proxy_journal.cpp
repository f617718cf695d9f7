/*
 * Writes, reads and deletes a small JSON note in the generic config folder that records the host
 * and port the system proxy was pointed at. All three functions go through filePath. record writes
 * through QSaveFile and logs a line on failure. read reports nothing only when the file is absent;
 * otherwise it falls back to the caller's usual host and port when the note cannot be opened or
 * holds no valid address.
 */
#include "connection/proxy_journal.h"

#include "shell/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace proxy_journal {

QString filePath() {
    // The folder that holds the preference file on Linux (the registry holds them on Windows).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Nimbrel/proxy-journal.json");
}

bool record(const QString& host, quint16 port) {
    const QString path = filePath();
    const QJsonObject note{
        {QStringLiteral("setBy"), QStringLiteral("NimbrelVPN")},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("setAt"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}};
    QSaveFile file(path);
    // The && chain stops at the first failing step; commit replaces any earlier note only once
    // every byte was written.
    const bool written = QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
                         file.write(QJsonDocument(note).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    if (!written)
        logLine(QStringLiteral("Could not note the system proxy change in ") + path + QStringLiteral(": ") +
                file.errorString());
    return written;
}

std::optional<Entry> read(const QString& usualHost, quint16 usualPort) {
    QFile file(filePath());
    if (!file.exists())
        return std::nullopt;
    // An existing file already means the proxy was set by us, so an unopenable or malformed note
    // still yields an entry with the usual address and an empty setAt.
    Entry entry{usualHost, usualPort, QString()};
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    const QJsonObject note = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue host = note.value(QLatin1String("host"));
    // toInt(-1) turns a missing or non-integer port into -1, which the range check rejects; a port
    // of 70000 fails it as well, so the usual address is kept.
    const int port = note.value(QLatin1String("port")).toInt(-1);
    if (host.isString() && port > 0 && port <= 65535) {
        entry.host = host.toString();
        entry.port = static_cast<quint16>(port);
        entry.setAt = note.value(QLatin1String("setAt")).toString();
    }
    return entry;
}

void remove() {
    QFile::remove(filePath());
}

} // namespace proxy_journal
