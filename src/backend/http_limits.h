#pragma once

#include <QtGlobal>

// Real answers (the line list, a core configuration, the website list) are a few KiB to some tens
// of KiB; 4 MiB leaves them a hundredfold room while a hostile or broken server can not grow the
// client without end.
inline constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

struct HttpLimits {
    int connectTimeoutMs = 15000;
    int receiveTimeoutMs = 13000;
    int deadlineMs = 60000;
    // The body; the head has a fixed cap of its own (64 KiB).
    qint64 maxReplyBytes = kMaxAnswerBytes;
};
