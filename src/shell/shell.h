#pragma once

#include <functional>

class QQmlApplicationEngine;
class QQuickWindow;

// What the program and the UI tests share to bring up the real window.
namespace shell {

// Before the first QML import: the Material style and the bundled fonts the first page shows.
void prepareStyleAndFonts();

// The bundled fonts only later pages show (their icons). Once the window is up, before any page
// change: see afterFirstFrame().
void addLaterFonts();

// Loads Main.qml into the engine and hands its window to window control. nullptr on failure.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine);

// Runs work the first frame does not need once that frame is on screen, or after 3 s for a window
// that is never drawn. Runs before the page changes that waited for the first frame.
void afterFirstFrame(QQuickWindow* window, std::function<void()> work);

} // namespace shell
