#include "shell/shell.h"

#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/window_control.h"

#include <QFontDatabase>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QResource>
#include <QTimer>

#include <initializer_list>
#include <utility>
#include <vector>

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

void addFonts(std::initializer_list<const char*> fonts) {
    for (const char* font : fonts) {
        const QString path = QString::fromLatin1(font);
        if (QFontDatabase::addApplicationFontFromData(resourceBytes(path)) < 0)
            logLine(QStringLiteral("font could not be loaded: ") + path);
    }
}

// What waits for a window's first frame; lives as long as the window.
class FirstFrameWork : public QObject {
public:
    explicit FirstFrameWork(QQuickWindow* window) : QObject(window) {}

    void add(std::function<void()> work) {
        if (m_done)
            work();
        else
            m_work.push_back(std::move(work));
    }

    void run() {
        if (m_done)
            return;
        m_done = true;
        for (const std::function<void()>& work : std::exchange(m_work, {}))
            work();
    }

private:
    std::vector<std::function<void()>> m_work;
    bool m_done = false;
};

// The software scene graph draws no shader effects, and Material draws the face and shadow of its
// raised buttons, dialogs and menus through one: there, its elevation effect is replaced by one
// drawn without shaders.
class SoftwareEffects : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile &&
            url.path().endsWith(QLatin1String("/QtQuick/Controls/Material/impl/ElevationEffect.qml")))
            return QUrl(QStringLiteral("qrc:/qt/qml/Nimbrel/shell/SoftwareElevationEffect.qml"));
        return url;
    }
};

// FirstFrameWork has no meta-object of its own, so findChild would take any child for it.
FirstFrameWork* firstFrameWork(QQuickWindow* window) {
    for (QObject* child : window->children()) {
        if (auto* work = dynamic_cast<FirstFrameWork*>(child))
            return work;
    }
    return nullptr;
}
} // namespace

namespace shell {

void prepareStyleAndFonts() {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // The system's fonts are listed first: a family listed later replaces one of the same name,
    // so the bundled fonts win over system copies (some installed as WOFF2, far slower to open)
    // and look the same on every machine.
    static_cast<void>(QFontDatabase::families());
    addFonts({":/fonts/MaterialIcons.ttf", ":/fonts/Pacifico.ttf"});
}

void addLaterFonts() {
    static bool added = false;
    if (std::exchange(added, true))
        return;
    // Only the line cards on the home page use it; the first page does not wait for its glyph list.
    addFonts({":/fonts/MaterialDesignIcons.ttf"});
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine) {
    // Qt 6.4 does not search the resource root for modules: without this, QML types from one
    // folder of the module are unknown in another.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software")) {
        static SoftwareEffects softwareEffects;
        engine.addUrlInterceptor(&softwareEffects);
    }
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Nimbrel/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    AppServices::window().attach(window);
    auto* work = new FirstFrameWork(window);
    work->add([] { addLaterFonts(); });
    // Page changes wait for the first frame (see Main.qml), and so does the work queued with
    // afterFirstFrame(), which goes first. A window that is never drawn (shown on no screen,
    // never exposed) must not hold them for good.
    const auto firstFrameShown = [window, work = QPointer<FirstFrameWork>(work)] {
        if (window->property("firstFrameShown").toBool())
            return;
        if (work)
            work->run();
        window->setProperty("firstFrameShown", true);
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, window, firstFrameShown, Qt::SingleShotConnection);
    QTimer::singleShot(kFirstFrameWaitMs, window, firstFrameShown);
    return window;
}

void afterFirstFrame(QQuickWindow* window, std::function<void()> work) {
    if (FirstFrameWork* queue = window ? firstFrameWork(window) : nullptr)
        queue->add(std::move(work));
    else
        work();
}

} // namespace shell
