#pragma once

#include <functional>

// When the program goes without the window's own clean-up (the desktop session ends, a
// termination signal): ends the core and clears the system proxy when it may be ours. done runs
// once both finished.
void cleanUpBeforeExit(std::function<void()> done);

// The same for handlers that must finish before they return: runs the event loop until the
// clean-up finished or timeoutMs passed.
void cleanUpBeforeExitAndWait(int timeoutMs);
