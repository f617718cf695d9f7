#pragma once

class QQmlApplicationEngine;
class QQuickWindow;

// What the program and the UI tests share to bring up the real window.
namespace shell {

// Before the first QML import: the Material style and the bundled fonts.
void prepareStyleAndFonts();

// Loads Main.qml into the engine and hands its window to window control. nullptr on failure.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine);

} // namespace shell
