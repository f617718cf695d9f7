#pragma once

#include <memory>

struct AccountServer;
struct ProviderLinks;
class BackendEvents;
class Connection;
class EventBus;
class HttpManager;
class PictureCache;
class DialogKit;
class Navigator;
class SecretStore;
class SystemProxy;
class Toast;
class Tray;
class UrlLauncher;
class WindowControl;

// The client's services in one place, the one way to reach them: the account server and its
// request manager, events, caches and the platform facilities every page uses. main() keeps the
// defaults; tests replace what they need to observe.
class AppServices {
public:
    AppServices() = delete;

    // Where the account server is and how it is asked; discovery settles its address.
    static AccountServer& accountServer();
    static ProviderLinks& providerLinks();
    // Requests to the account server; made on first use, lives as long as the process.
    static HttpManager& http();
    // What the requests report to the user interface.
    static BackendEvents& backendEvents();
    // Events between pages that do not know each other (a new line selection).
    static EventBus& eventBus();
    static PictureCache& pictureCache();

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
    // The account server and the provider's links as the build set them; nothing found yet.
    static void resetSettings();
};
