#pragma once

#include <functional>

class Connection;
class QGuiApplication;
class WindowControl;

// However the program ends, the connection is taken down first, so no core of ours and no proxy
// pointing at it outlive the client: when the window goes (from any page, in any state), on a
// termination signal, and at the desktop session's end (Qt turns the session manager's request,
// and WM_QUERYENDSESSION on Windows, into commitDataRequest). The program quits once the clean-up
// finished, or after a few seconds at most. quit (empty: the application's) ends the program.
void installExitHandling(QGuiApplication& app, Connection& connection, WindowControl& window,
                         std::function<void()> quit = {});
