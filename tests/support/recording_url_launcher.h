#pragma once

#include "platform/url_launcher.h"
#include "shell/app_services.h"

#include <QStringList>

#include <memory>

// Keeps the addresses the browser would have been given, after the launcher's own checks.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QStringList opened;

    // Makes a fresh recorder the program's launcher; it lives until the next one replaces it.
    static RecordingUrlLauncher* install() {
        auto launcher = std::make_unique<RecordingUrlLauncher>();
        RecordingUrlLauncher* recording = launcher.get();
        AppServices::setUrlLauncher(std::move(launcher));
        return recording;
    }

protected:
    bool openInBrowser(const QString& address) override {
        opened.append(address);
        return true;
    }
};
