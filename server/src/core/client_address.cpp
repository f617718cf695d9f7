/*
 * Reduces a remote address to the key the limits count a client by: plain IPv4 becomes its dotted
 * IPv4 form when IPv4-mapped, other IPv6 keeps only its /64 prefix, and text that is not IPv6
 * comes back unchanged.
 */
#include "core/client_address.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <netinet/in.h>

namespace nimbrel::server {

std::string clientGroupOf(std::string_view remoteAddress) {
    const std::string text(remoteAddress);
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return text;
    }
    std::array<char, INET6_ADDRSTRLEN> shown{};
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        std::memcpy(&v4, address.s6_addr + 12, sizeof(v4));
        return inet_ntop(AF_INET, &v4, shown.data(), shown.size()) ? std::string(shown.data()) : text;
    }
    // Zeroing the low 8 bytes leaves the prefix: 2001:db8::1:2:3:4 becomes "2001:db8::/64".
    std::memset(address.s6_addr + 8, 0, 8);
    return inet_ntop(AF_INET6, &address, shown.data(), shown.size()) ? std::string(shown.data()) + "/64"
                                                                     : text;
}

} // namespace nimbrel::server
