/*
 * Keeps one lazily created instance of each shared UI facility and the URL launcher in a
 * function-local static, handed out by reference. Tests can swap the launcher or rebuild the UI
 * objects; resetUi leaves the launcher in place. References taken before a reset point to
 * destroyed objects, so callers fetch them again.
 */
#include "app/app_services.h"

#include "app/dialog_kit.h"
#include "app/navigator.h"
#include "app/toast.h"
#include "app/window_control.h"
#include "platform/url_launcher.h"

namespace {
struct Services {
    std::unique_ptr<Toast> toast = std::make_unique<Toast>();
    std::unique_ptr<DialogKit> dialogs = std::make_unique<DialogKit>();
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
    std::unique_ptr<WindowControl> window = std::make_unique<WindowControl>();
    std::unique_ptr<UrlLauncher> urlLauncher = std::make_unique<UrlLauncher>();
};

Services& services() {
    // Created on first use, so the order of static initialisation across files does not matter.
    static Services instance;
    return instance;
}
} // namespace

Toast& AppServices::toast() { return *services().toast; }
DialogKit& AppServices::dialogs() { return *services().dialogs; }
Navigator& AppServices::navigator() { return *services().navigator; }
WindowControl& AppServices::window() { return *services().window; }
UrlLauncher& AppServices::urlLauncher() { return *services().urlLauncher; }

void AppServices::setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) {
    // The previous launcher is destroyed here.
    services().urlLauncher = std::move(launcher);
}

void AppServices::resetUi() {
    services().toast = std::make_unique<Toast>();
    services().dialogs = std::make_unique<DialogKit>();
    services().navigator = std::make_unique<Navigator>();
    services().window = std::make_unique<WindowControl>();
}
