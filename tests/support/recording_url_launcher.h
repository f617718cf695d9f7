#pragma once

#include "platform/url_launcher.h"

#include <QStringList>

// Keeps the addresses the browser would have been given, after the launcher's own checks.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QStringList opened;

protected:
    bool openInBrowser(const QString& address) override {
        opened.append(address);
        return true;
    }
};
