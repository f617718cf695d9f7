#pragma once

#include "platform/system_proxy.h"

#include <functional>

// Connection operations shared by the home page, the side menu, the tray and start-up. Each starts
// its work and returns at once; failures go to the log only.

// Ends the bundled core listening on 127.0.0.1:10809. A program that is not the bundled core is
// never ended, even when it owns the port. done (may be empty) learns whether a core was ended.
void killPort(std::function<void(bool coreEnded)> done = {});
// How often killPort has been called: a core run that ends while this count stays the same since
// its start ended on its own.
[[nodiscard]] quint64 coreEndRequests();

// Who holds 127.0.0.1:10809 right now.
enum class CorePort { Free, HeldByOurCore, HeldByAnotherProgram };
void checkCorePort(std::function<void(CorePort)> done);

// Points the system proxy at the core: HTTP 127.0.0.1:10809. The proxy journal is written first.
void startProxy();
// Clears the system proxy; the journal goes once the proxy is cleared, unless the proxy was set
// again meanwhile. done (may be empty) learns whether the clear succeeded.
void stopProxy(SystemProxy::ChangeDone done = {});

// The core's address, which the system proxy points at while connected.
[[nodiscard]] QString coreProxyHost();
[[nodiscard]] quint16 coreProxyPort();
