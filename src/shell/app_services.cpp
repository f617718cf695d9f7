#include "shell/app_services.h"

#include "backend/global_config.h"
#include "connection/connection.h"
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
struct Services {
    std::unique_ptr<Toast> toast = std::make_unique<Toast>();
    std::unique_ptr<DialogKit> dialogs = std::make_unique<DialogKit>();
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
    std::unique_ptr<WindowControl> window = std::make_unique<WindowControl>();
    std::unique_ptr<UrlLauncher> urlLauncher = std::make_unique<UrlLauncher>();
    std::unique_ptr<SecretStore> secretStore;
    std::unique_ptr<SystemProxy> systemProxy = createPlatformSystemProxy();
    Tray tray;
    QPointer<Connection> connection;

    Services() { connectBackendFeedback(); }
};

Services& services() {
    static Services instance;
    return instance;
}
} // namespace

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
    if (!store)
        store = std::make_unique<KeychainSecretStore>(QStringLiteral("NimbrelVPN"),
                                                      QStringList{GlobalConfig::tokenKey});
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
    if (!connection)
        setConnection(new Connection(QCoreApplication::instance()));
    return *connection;
}

void AppServices::setConnection(Connection* connection) {
    if (services().connection == connection)
        return;
    services().connection = connection;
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
    services().toast = std::make_unique<Toast>();
    services().dialogs = std::make_unique<DialogKit>();
    services().navigator = std::make_unique<Navigator>();
    services().window = std::make_unique<WindowControl>();
}
