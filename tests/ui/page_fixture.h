#pragma once

#include "backend/global_config.h"
#include "backend/http_manager.h"
#include "backend/server_discovery.h"
#include "platform/secret_store.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/scripted_server.h"
#include "support/ui_harness.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTest>

// Helpers shared by the page tests (login, recharge, resources, FAQ, menu, time panel).
namespace page_fixture {

// The login token kept in memory: no keychain needed.
class MemorySecrets : public SecretStore {
public:
    [[nodiscard]] bool isLoaded() const override { return true; }
    [[nodiscard]] std::optional<QString> value(const QString& key) const override {
        return m_values.contains(key) ? std::optional<QString>(m_values.value(key)) : std::nullopt;
    }
    void setValue(const QString& key, const QString& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QString> m_values;
};

inline QString refusedUrl() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

// Every request goes to baseUrl + "/ssr"; the start-up probe fails at once, so the loading screen
// stays under the page a test opens. Call before the first request of the process.
inline void useAccountServer(const QString& baseUrl) {
    discovery::probeConnectTimeoutMs = 200;
    discovery::probeReceiveTimeoutMs = 200;
    GlobalConfig::candidateUrls() = QStringList(5, refusedUrl());
    GlobalConfig::baseUrl = baseUrl + QStringLiteral("/ssr");
    AppServices::setSecretStore(std::make_unique<MemorySecrets>());
    QCOMPARE(HttpManager::getInstance().baseUrl(), GlobalConfig::baseUrl);
}

// Waits until the page on top has this objectName and its transition is over.
[[nodiscard]] inline bool settledOn(const UiHarness& ui, const QString& objectName) {
    QQuickItem* stack = ui.find(QStringLiteral("stack"));
    return ui.waitForPage(objectName) && stack &&
           QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, 5000);
}

// Opens a route on top of the loading screen and waits until it is shown.
[[nodiscard]] inline bool openPage(const UiHarness& ui, const QString& route, const QString& objectName) {
    AppServices::navigator().push(route);
    return settledOn(ui, objectName);
}

// A component of the Nimbrel module (e.g. "panels/MenuScreen.qml") made over the window's pages.
inline QQuickItem* createItem(const UiHarness& ui, const QString& file, const QVariantMap& properties = {}) {
    QQmlEngine* engine = qmlEngine(ui.window());
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Nimbrel/") + file));
    if (!component.isReady()) {
        qWarning() << component.errors();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    item->setParentItem(ui.window()->contentItem());
    item->setParent(ui.window()->contentItem());
    item->setZ(500);
    return item;
}

// A screenshot of the page alone, without the start-up probe's toast over it.
inline void screenshot(const UiHarness& ui, const QString& name) {
    AppServices::toast().dismiss();
    ui.screenshot(name);
}

} // namespace page_fixture
