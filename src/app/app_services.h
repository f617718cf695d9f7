#pragma once

#include <memory>

class DialogKit;
class Navigator;
class Toast;
class UrlLauncher;
class WindowControl;

// The platform facilities every page uses, in one place. main() keeps the defaults; tests
// replace what they need to observe.
class AppServices {
public:
    AppServices() = delete;

    static Toast& toast();
    static DialogKit& dialogs();
    static Navigator& navigator();
    static WindowControl& window();
    static UrlLauncher& urlLauncher();

    static void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);
    // Fresh overlay, dialogs, navigator and window control (tests start each case clean).
    static void resetUi();
};
