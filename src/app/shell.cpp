#include "app/shell.h"

#include "app/app_services.h"
#include "app/log.h"
#include "app/window_control.h"

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace shell {

void prepareStyleAndFonts() {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    for (const char* font : {":/fonts/MaterialDesignIcons.ttf", ":/fonts/MaterialIcons.ttf", ":/fonts/Pacifico.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(font)) < 0)
            logLine(QStringLiteral("font could not be loaded: ") + QString::fromLatin1(font));
    }
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine) {
    // Qt 6.4 does not search the resource root for modules: without this, QML types from one
    // folder of the module are unknown in another.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Nimbrel/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    AppServices::window().attach(window);
    return window;
}

} // namespace shell
