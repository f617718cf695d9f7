#include "shell/shell.h"

#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/window_control.h"

#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QResource>
#include <QTimer>

namespace {
// The longest page changes wait for the first frame.
constexpr int kFirstFrameWaitMs = 3000;

// The font's bytes where the resource keeps them. Registered by file name, Qt would copy a
// resource font once for its font list and again for every thread that draws with it.
QByteArray resourceBytes(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
}
} // namespace

namespace shell {

void prepareStyleAndFonts() {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    for (const char* font :
         {":/fonts/MaterialDesignIcons.ttf", ":/fonts/MaterialIcons.ttf", ":/fonts/Pacifico.ttf"}) {
        const QString path = QString::fromLatin1(font);
        if (QFontDatabase::addApplicationFontFromData(resourceBytes(path)) < 0)
            logLine(QStringLiteral("font could not be loaded: ") + path);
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
    // Page changes wait for the first frame (see Main.qml). A window that is never drawn (shown on
    // no screen, never exposed) must not hold them for good.
    const auto firstFrameShown = [window] {
        window->setProperty("firstFrameShown", true);
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, firstFrameShown, Qt::SingleShotConnection);
    QTimer::singleShot(kFirstFrameWaitMs, window, firstFrameShown);
    return window;
}

} // namespace shell
