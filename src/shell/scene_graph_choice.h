#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which scene graph draws the window. Where the only OpenGL is a software rasteriser (llvmpipe in
// virtual machines, remote desktops, servers without a graphics card), Qt Quick's software scene
// graph draws the same window for a fraction of the memory and redraws only what changed.
namespace scene_graph {

// What the machine offers for drawing, as far as it can be told without starting OpenGL.
struct GraphicsFacts {
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set: the user chose, Qt decides.
    bool chosenByUser = false;
    // The OpenGL library is told to rasterise in software (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER).
    bool softwareOpenGlRequested = false;
    // X11 only: whether the X server lets clients draw on a graphics card (DRI3, DRI2 or the
    // vendor's own GLX). nullopt elsewhere.
    std::optional<bool> displayRendersDirect;
    // The kernel drivers of the machine's graphics devices (cards); nullopt when they can not be read.
    std::optional<QStringList> gpuDrivers;
};

enum class Choice { QtDefault, Software };

struct Decision {
    Choice choice = Choice::QtDefault;
    // Why, for the log.
    QString reason;
};

[[nodiscard]] Decision decide(const GraphicsFacts& facts);

// The facts of this machine and display. Needs the QGuiApplication.
[[nodiscard]] GraphicsFacts probe();

// Decides from probe() and applies the choice to every Qt Quick window made afterwards; logs it.
// Call after the QGuiApplication exists and before the first window.
void applyForThisMachine();

} // namespace scene_graph
