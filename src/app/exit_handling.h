#pragma once

#include <functional>

class QGuiApplication;

// Ending the program from outside cleans up first: a termination signal, and the desktop
// session's end (Qt turns the session manager's request, and WM_QUERYENDSESSION on Windows,
// into commitDataRequest). quit ends the program once the clean-up finished.
void installExitHandling(QGuiApplication& app, std::function<void()> quit);
