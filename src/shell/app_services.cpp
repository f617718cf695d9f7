/*
 * Holds every shared service in one function-local static, built on the first call to any accessor
 * and kept until the process ends. Most members are made with the holder; the request manager, the
 * secret store and the connection are made on first use unless a setter installed one before.
 * Setters and the two reset functions swap members in place, and a replaced object held by
 * unique_ptr is destroyed, so callers fetch it again after a swap.
 */
#include "shell/app_services.h"

#include "backend/account_server.h"
#include "backend/backend_events.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/provider_links.h"
#include "connection/connection.h"
#include "home/picture_cache.h"
#include "lines/event_bus.h"
#include "platform/keychain_secret_store.h"
#include "platform/system_proxy.h"
#include "platform/tray.h"
#include "platform/url_launcher.h"
#include "shell/dialog_kit.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "shell/user_feedback.h"
#include "shell/window_control.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Members are built in declaration order, so backendEvents exists before the constructor body
// wires feedback to it.
struct Services {
    AccountServer accountServer = AccountServer::fromBuildSettings();
    ProviderLinks providerLinks = ProviderLinks::fromBuildSettings();
    // Never deleted: requests may still be under way while the process ends.
    HttpManager* http = nullptr;
    BackendEvents backendEvents;
    EventBus eventBus;
    PictureCache pictureCache;
    std::unique_ptr<Toast> toast = std::make_unique<Toast>();
    std::unique_ptr<DialogKit> dialogs = std::make_unique<DialogKit>();
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
    std::unique_ptr<WindowControl> window = std::make_unique<WindowControl>();
    std::unique_ptr<UrlLauncher> urlLauncher = std::make_unique<UrlLauncher>();
    std::unique_ptr<SecretStore> secretStore;
    std::unique_ptr<SystemProxy> systemProxy = createPlatformSystemProxy();
    Tray tray;
    // A QPointer, so a connection deleted elsewhere reads as null and connection() then makes a
    // new one.
    QPointer<Connection> connection;

    Services() { connectBackendFeedback(backendEvents); }
};

Services& services() {
    static Services instance;
    return instance;
}
} // namespace

AccountServer& AppServices::accountServer() {
    return services().accountServer;
}
ProviderLinks& AppServices::providerLinks() {
    return services().providerLinks;
}
HttpManager& AppServices::http() {
    HttpManager*& http = services().http;
    if (!http)
        http = new HttpManager();
    return *http;
}
BackendEvents& AppServices::backendEvents() {
    return services().backendEvents;
}
EventBus& AppServices::eventBus() {
    return services().eventBus;
}
PictureCache& AppServices::pictureCache() {
    return services().pictureCache;
}

Toast& AppServices::toast() {
    return *services().toast;
}
DialogKit& AppServices::dialogs() {
    return *services().dialogs;
}
Navigator& AppServices::navigator() {
    return *services().navigator;
}
WindowControl& AppServices::window() {
    return *services().window;
}
UrlLauncher& AppServices::urlLauncher() {
    return *services().urlLauncher;
}

SecretStore& AppServices::secretStore() {
    std::unique_ptr<SecretStore>& store = services().secretStore;
    // A store installed through setSecretStore before the first call is kept; otherwise the
    // keychain-backed store is made here with the token as its one key.
    if (!store)
        store = std::make_unique<KeychainSecretStore>(QStringLiteral("NimbrelVPN"),
                                                      QStringList{preference_key::token});
    return *store;
}

SystemProxy& AppServices::systemProxy() {
    return *services().systemProxy;
}
Tray& AppServices::tray() {
    return services().tray;
}

Connection& AppServices::connection() {
    QPointer<Connection>& connection = services().connection;
    // Parented to the application object, so it is deleted with it; setConnection also wires its
    // feedback.
    if (!connection)
        setConnection(new Connection(QCoreApplication::instance()));
    return *connection;
}

void AppServices::setConnection(Connection* connection) {
    // Installing the same connection again returns early, so its feedback is never connected
    // twice.
    if (services().connection == connection)
        return;
    services().connection = connection;
    // nullptr clears the slot; the next connection() call then makes a fresh one.
    if (connection)
        connectConnectionFeedback(*connection);
}

void AppServices::setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) {
    services().urlLauncher = std::move(launcher);
}

void AppServices::setSecretStore(std::unique_ptr<SecretStore> store) {
    services().secretStore = std::move(store);
}

void AppServices::setSystemProxy(std::unique_ptr<SystemProxy> proxy) {
    services().systemProxy = std::move(proxy);
}

void AppServices::resetUi() {
    // Each assignment destroys the previous object, so references taken before the reset must be
    // fetched again.
    services().toast = std::make_unique<Toast>();
    services().dialogs = std::make_unique<DialogKit>();
    services().navigator = std::make_unique<Navigator>();
    services().window = std::make_unique<WindowControl>();
}

void AppServices::resetSettings() {
    // Rebuilds both from the build's settings, dropping any changes made to them since.
    services().accountServer = AccountServer::fromBuildSettings();
    services().providerLinks = ProviderLinks::fromBuildSettings();
}
