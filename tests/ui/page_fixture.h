#pragma once

#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/client_test_environment.h"
#include "support/ui_harness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

// Helpers shared by the page tests (login, recharge, resources, FAQ, menu, time panel).
namespace page_fixture {

// The client's services pointed at the environment's scripted server (or a server of the test's
// own at outsideRoot), reached directly; the start-up probe fails at once, so the loading screen
// stays under the page a test opens. Call in initTestCase, before the first request of the process.
inline void useAccountServer(ClientTestEnvironment& client, const QString& outsideRoot = {}) {
    QVERIFY(client.setUp(ClientTestEnvironment::Reach::Directly, outsideRoot));
    QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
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
