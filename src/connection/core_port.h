#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// The core's local HTTP proxy port, 127.0.0.1:10809, and who holds it. Each call starts its work
// and returns at once; failures go to the log only.
namespace core_port {

// The core's address, which the system proxy points at while connected.
[[nodiscard]] QString host();
[[nodiscard]] quint16 number();

// The processes listening on the port on any local address, as far as this user can see, each
// once; none when they can not be listed. done runs after the call returned.
void findListeners(std::function<void(const std::vector<qint64>& pids)> done);

// Ends the process by force with the platform's command (a core of ours, by its handle). done
// learns whether it was ended.
void terminate(qint64 pid, std::function<void(bool ended)> done);

enum class Holder { Nobody, OurCore, AnotherProgram };
// Who holds the port right now: isOurs tells a core of ours from any other listener.
void findHolder(std::function<bool(qint64 pid)> isOurs, std::function<void(Holder)> done);

} // namespace core_port
