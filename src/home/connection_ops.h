#pragma once

// Connection operations shared by the home page, the side menu and the tray. Each starts its work
// and returns at once; failures go to the log only.

// Ends the bundled core listening on 127.0.0.1:10809. A program that is not the bundled core is
// never ended, even when it owns the port.
void killPort();
// Points the system proxy at the core: HTTP 127.0.0.1:10809.
void startProxy();
// Clears the system proxy.
void stopProxy();
