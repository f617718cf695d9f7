#pragma once

#include <memory>

class Connection;
class DialogKit;
class Navigator;
class SecretStore;
class SystemProxy;
class Toast;
class Tray;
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
    // The login token's store; created on first use, which starts loading the stored token.
    static SecretStore& secretStore();
    static SystemProxy& systemProxy();
    static Tray& tray();
    // The one connection of the process: main() makes it and installs it; without one, the first
    // use makes one that lives as long as the application.
    static Connection& connection();
    static void setConnection(Connection* connection);

    static void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);
    static void setSecretStore(std::unique_ptr<SecretStore> store);
    static void setSystemProxy(std::unique_ptr<SystemProxy> proxy);
    // Fresh overlay, dialogs, navigator and window control (tests start each case clean).
    static void resetUi();
};
