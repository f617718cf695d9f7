/*
 * Keeps the cores this client started in a compact JSON file beside the proxy journal. record and
 * remove each read the whole list, change it and write it back. read drops entries without a
 * usable pid or identity. isNotedCore checks a running process against its note.
 */
#include "connection/core_journal.h"

#include "connection/proxy_journal.h"
#include "platform/core_platform.h"
#include "shell/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace core_journal {
namespace {

// An empty list deletes the file instead of writing an empty array; success means no file is left,
// so one already missing counts as written.
bool write(const std::vector<Entry>& entries) {
    const QString path = filePath();
    if (entries.empty()) {
        QFile::remove(path);
        return !QFile::exists(path);
    }
    QJsonArray cores;
    for (const Entry& entry : entries)
        cores.append(
            QJsonObject{{QStringLiteral("pid"), entry.pid}, {QStringLiteral("started"), entry.identity}});
    // QSaveFile replaces the journal only on commit, so a failed write leaves the previous note
    // whole.
    QSaveFile file(path);
    const bool written =
        QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
        file.write(
            QJsonDocument(QJsonObject{{QStringLiteral("cores"), cores}}).toJson(QJsonDocument::Compact)) >=
            0 &&
        file.commit();
    if (!written)
        logLine(QStringLiteral("Could not note the core in ") + path + QStringLiteral(": ") +
                file.errorString());
    return written;
}

} // namespace

QString filePath() {
    return QFileInfo(proxy_journal::filePath()).path() + QStringLiteral("/core-journal.json");
}

bool record(qint64 pid) {
    const std::string identity = core_platform::processIdentity(pid);
    if (identity.empty()) {
        logLine(QStringLiteral("Could not note the core: its start can not be read."));
        return false;
    }
    std::vector<Entry> entries = read();
    // Erasing first keeps one entry per pid: a reused id replaces its stale note.
    std::erase_if(entries, [pid](const Entry& entry) { return entry.pid == pid; });
    entries.push_back({pid, QString::fromStdString(identity)});
    return write(entries);
}

void remove(qint64 pid) {
    std::vector<Entry> entries = read();
    // Only rewritten when an entry was dropped; an unknown pid leaves the file untouched.
    if (std::erase_if(entries, [pid](const Entry& entry) { return entry.pid == pid; }) > 0)
        write(entries);
}

std::vector<Entry> read() {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Entry> entries;
    // Malformed JSON or a missing "cores" member yields an empty array, so a damaged journal reads
    // as no cores.
    const QJsonArray cores =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("cores")).toArray();
    for (const QJsonValue& core : cores) {
        const QJsonObject note = core.toObject();
        const qint64 pid = note.value(QLatin1String("pid")).toInteger(0);
        const QString identity = note.value(QLatin1String("started")).toString();
        // A note that names no process names none of ours.
        if (pid > 0 && !identity.isEmpty())
            entries.push_back({pid, identity});
    }
    return entries;
}

bool isNotedCore(qint64 pid) {
    if (pid <= 0)
        return false;
    const std::vector<Entry> entries = read();
    const auto noted =
        std::find_if(entries.begin(), entries.end(), [pid](const Entry& entry) { return entry.pid == pid; });
    // A pid alone is not enough: if the noted core ended and its id went to another process, the
    // identities differ. An unreadable identity is empty and never matches, since read keeps only
    // non-empty ones.
    return noted != entries.end() &&
           QString::fromStdString(core_platform::processIdentity(pid)) == noted->identity;
}

} // namespace core_journal
