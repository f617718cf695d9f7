#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// A note beside the proxy journal of the cores this client started and that have not ended yet,
// each by its process id and what tells that process apart from any later one with the same id.
// A core is ours only if this client started it: while the client runs it holds the core's handle,
// and after a crash this note is all that names the core. Nothing else that listens on the core's
// port, even the same executable started by the user, is ever ours.
namespace core_journal {

struct Entry {
    qint64 pid = 0;
    // core_platform::processIdentity at the core's start.
    QString identity;
};

[[nodiscard]] QString filePath();

// Notes a core that has just started (replacing an older note with the same id). false (and one log
// line) when its identity can not be read or the note can not be written.
bool record(qint64 pid);

// Forgets the core with this id.
void remove(qint64 pid);

// The noted cores; none when there is no note or it can not be read.
[[nodiscard]] std::vector<Entry> read();

// Whether the process with this id is a noted core, still the very process that was noted.
[[nodiscard]] bool isNotedCore(qint64 pid);

} // namespace core_journal
