#pragma once

#include <QtGlobal>

#include <functional>

// The core's local HTTP proxy port, 127.0.0.1:10809, and who holds it. Each call starts its work
// and returns at once; failures go to the log only.
namespace core_port {

// The core's address, which the system proxy points at while connected.
[[nodiscard]] QString host();
[[nodiscard]] quint16 number();

// Ends a bundled core listening on the port, unless spare says the process is a run the caller
// still owns. A program that is not the bundled core is never ended, even when it owns the port.
// done (may be empty) learns whether a core was ended.
void killPort(std::function<bool(qint64 pid)> spare = {}, std::function<void(bool coreEnded)> done = {});

// Ends the process by force with the platform's command (also for a core found by its handle).
// done learns whether it was ended.
void terminate(qint64 pid, std::function<void(bool ended)> done);

enum class Holder { Nobody, OurCore, AnotherProgram };
// Who holds the port right now.
void findHolder(std::function<void(Holder)> done);

} // namespace core_port
