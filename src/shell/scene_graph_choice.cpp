/*
 * Picks between Qt Quick's software scene graph and Qt's own choice from what the machine shows
 * before any OpenGL starts. probe collects facts from environment variables, the X server's
 * extensions and the drivers under /sys/class/drm; decide turns only those facts into a choice and
 * a reason. applyForThisMachine runs both on xcb and wayland and sets the graphics API, so it must
 * run before the first Qt Quick window.
 */
#include "shell/scene_graph_choice.h"

#include "shell/log.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <array>

#if defined(Q_OS_LINUX)
#include <xcb/xcb.h>
#endif

namespace scene_graph {

namespace {
// Kernel drivers that only show a picture: OpenGL on them is Mesa's software rasteriser (the
// standard VGA of QEMU, Hyper-V, VirtualBox without 3D, server management chips, firmware frames).
bool drawsOnlyInSoftware(const QString& driver) {
    // Compared by exact name, as read from each card's driver link.
    static const QStringList kDisplayOnly = {
        QStringLiteral("simpledrm"),  QStringLiteral("bochs-drm"),   QStringLiteral("bochs"),
        QStringLiteral("cirrus"),     QStringLiteral("cirrus-qemu"), QStringLiteral("qxl"),
        QStringLiteral("hyperv_drm"), QStringLiteral("vboxvideo"),   QStringLiteral("ast"),
        QStringLiteral("mgag200"),    QStringLiteral("udl"),         QStringLiteral("vkms"),
    };
    return kDisplayOnly.contains(driver);
}

bool isSet(const char* name) {
    return !qEnvironmentVariableIsEmpty(name);
}

bool softwareOpenGlRequested() {
    // Any value but empty, 0 or false, ignoring case and surrounding space, counts: 1 and TRUE do.
    const QString always = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE").trimmed().toLower();
    if (!always.isEmpty() && always != QLatin1String("0") && always != QLatin1String("false"))
        return true;
    const QString gallium = qEnvironmentVariable("GALLIUM_DRIVER").trimmed().toLower();
    return gallium == QLatin1String("llvmpipe") || gallium == QLatin1String("softpipe");
}

#if defined(Q_OS_LINUX)
// The driver behind each /sys/class/drm/cardN (connectors such as card0-HDMI-A-1 are skipped).
std::optional<QStringList> gpuDrivers() {
    const QDir drm(QStringLiteral("/sys/class/drm"));
    if (!drm.exists())
        return std::nullopt;
    QStringList drivers;
    const QStringList cards = drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System);
    for (const QString& card : cards) {
        // card0 is a device; card0-HDMI-A-1 is one of its connectors.
        if (card.contains(QLatin1Char('-')))
            continue;
        const QFileInfo driver(drm.filePath(card + QStringLiteral("/device/driver")));
        const QString target = driver.symLinkTarget();
        // An unreadable driver link leaves an empty name, which is not display-only, so that card
        // counts as one that may draw.
        drivers.append(target.isEmpty() ? QString() : QFileInfo(target).fileName());
    }
    return drivers;
}

// Asks the X server (one round trip for all) whether it offers direct rendering on a card.
std::optional<bool> xServerRendersDirect() {
    // qGuiApp casts whatever application exists; a QCoreApplication has no display to ask.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // No X connection (Wayland, or no GUI application): unknown, so decide skips the DRI test.
    if (!connection)
        return std::nullopt;
    static constexpr std::array<const char*, 3> kExtensions = {"DRI3", "DRI2", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, kExtensions.size()> cookies{};
    // All three queries go out before any reply is read, so the server answers them in one round
    // trip.
    for (size_t i = 0; i < kExtensions.size(); ++i)
        cookies[i] =
            xcb_query_extension(connection, static_cast<uint16_t>(qstrlen(kExtensions[i])), kExtensions[i]);
    bool direct = false;
    for (const xcb_query_extension_cookie_t cookie : cookies) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        if (reply && reply->present)
            direct = true;
        // xcb allocates replies with malloc; free also accepts a null reply.
        free(reply);
    }
    return direct;
}
#endif
} // namespace

Decision decide(const GraphicsFacts& facts) {
    if (facts.chosenByUser)
        return {Choice::QtDefault, QStringLiteral("chosen by QT_QUICK_BACKEND or QSG_RHI_BACKEND")};
    if (facts.softwareOpenGlRequested)
        return {Choice::Software, QStringLiteral("OpenGL is told to draw in software")};
    // Only a known false counts; nullopt, as on Wayland, falls through.
    if (facts.displayRendersDirect == false)
        return {Choice::Software, QStringLiteral("the X server offers no direct rendering (DRI)")};
    if (facts.gpuDrivers &&
        std::all_of(facts.gpuDrivers->begin(), facts.gpuDrivers->end(), drawsOnlyInSoftware)) {
        return {Choice::Software, facts.gpuDrivers->isEmpty()
                                      ? QStringLiteral("no graphics card")
                                      : QStringLiteral("no graphics card that draws (") +
                                            facts.gpuDrivers->join(QStringLiteral(", ")) + QLatin1Char(')')};
    }
    return {Choice::QtDefault, QStringLiteral("a graphics card may draw")};
}

GraphicsFacts probe() {
    GraphicsFacts facts;
    facts.chosenByUser = isSet("QT_QUICK_BACKEND") || isSet("QSG_RHI_BACKEND");
    facts.softwareOpenGlRequested = softwareOpenGlRequested();
#if defined(Q_OS_LINUX)
    // decide returns before reading these when the user chose, so the X round trip and sysfs reads
    // are skipped.
    if (!facts.chosenByUser) {
        facts.displayRendersDirect = xServerRendersDirect();
        facts.gpuDrivers = gpuDrivers();
    }
#endif
    return facts;
}

void applyForThisMachine() {
#if defined(Q_OS_LINUX)
    // Elsewhere (offscreen, Windows with Direct3D) Qt's own choice stands.
    const QString platform = QGuiApplication::platformName();
    // Other platform plugins keep Qt's choice and log nothing.
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return;
    const Decision decision = decide(probe());
    // Affects only windows made after this call.
    if (decision.choice == Choice::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    logLine(QStringLiteral("scene graph: %1 (%2)")
                .arg(decision.choice == Choice::Software ? QStringLiteral("software")
                                                         : QStringLiteral("Qt's default"),
                     decision.reason));
#endif
}

} // namespace scene_graph
