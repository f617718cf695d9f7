#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Reading who listens on a TCP port from the operating system's own listings. Plain text in,
// numbers out, so the Windows and the Linux build share them and tests can feed any text.
namespace port_owner_parse {

// `netstat -ano` output: the process ids of the TCP sockets LISTENING on a local address ending in
// ":<port>", in the listing's order, each once. Connections to or from that port (ESTABLISHED,
// TIME_WAIT, ...) never match.
[[nodiscard]] std::vector<std::int64_t> findNetstatListeners(std::string_view netstatOutput,
                                                             std::uint16_t port);

// /proc/net/tcp or /proc/net/tcp6: the socket inodes in state LISTEN on local port <port>.
[[nodiscard]] std::vector<std::uint64_t> findProcNetListenerInodes(std::string_view procNetTcp,
                                                                   std::uint16_t port);

// The inode of a /proc/<pid>/fd link target "socket:[12345]"; nullopt for anything else.
[[nodiscard]] std::optional<std::uint64_t> socketInodeOfLink(std::string_view linkTarget);

} // namespace port_owner_parse
