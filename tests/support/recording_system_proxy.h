#pragma once

#include "platform/system_proxy.h"

#include <QStringList>
#include <QTimer>

#include <functional>

// Records the proxy changes instead of making them ("set 127.0.0.1:10809", "clear") and reports
// the setting they would have left. Like the real ones, it answers after the caller went on.
class RecordingSystemProxy : public SystemProxy {
public:
    QStringList calls;
    // What a read reports; set and clear change it.
    ProxySetting current;
    // Runs when a clear is asked for, before it is recorded as made.
    std::function<void()> onClear;

    void setHttpProxy(const QString& host, quint16 port) override {
        calls.append(QStringLiteral("set %1:%2").arg(host).arg(port));
        current = ProxySetting{true, host, port};
    }
    void clear(ChangeDone done) override {
        calls.append(QStringLiteral("clear"));
        if (onClear)
            onClear();
        current = ProxySetting{};
        if (done)
            QTimer::singleShot(0, [done] { done(true); });
    }
    void read(ReadDone done) override {
        QTimer::singleShot(0, [done, setting = current] { done(setting); });
    }
};
