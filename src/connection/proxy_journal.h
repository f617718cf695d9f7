#pragma once

#include <QString>

#include <optional>

// A note beside the preferences that the system proxy was set by this client. It is written before
// the proxy is set and removed once it is cleared, so a start after a crash or a power cut knows
// whether the proxy pointing at the core is ours to clear.
namespace proxy_journal {

struct Entry {
    QString host;
    quint16 port = 0;
    // When it was set (ISO 8601, local time); empty when the note could not be read.
    QString setAt;
};

[[nodiscard]] QString filePath();

// false (and one log line) when the note can not be written.
bool record(const QString& host, quint16 port);

// Nothing when there is no note. A note that can not be read still says the proxy was set by us:
// nobody else writes it.
[[nodiscard]] std::optional<Entry> read(const QString& usualHost, quint16 usualPort);

void remove();

} // namespace proxy_journal
