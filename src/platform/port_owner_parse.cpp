/*
 * Parses listings of TCP sockets into the process ids or socket inodes that listen on one port.
 * forEachLine walks the text by newline, and fields splits each line into blank-separated columns.
 * parseNumber accepts a column only when from_chars consumes all of it. The netstat path yields
 * process ids directly, and the /proc path yields inodes that socketInodeOfLink lets a caller
 * match against /proc/<pid>/fd links.
 */
#include "platform/port_owner_parse.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace port_owner_parse {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    // Runs of blanks form one separator, so no column is ever empty: " a  b " gives "a" and "b".
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            result.push_back(line.substr(start, i - start));
    }
    return result;
}

template <typename Visit> void forEachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    // The <= visits an empty last line after a trailing newline, and one empty line for empty
    // text; neither yields columns.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        visit(text.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

template <typename Number> std::optional<Number> parseNumber(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The whole text must be a number. "12a" fails stop != end, "70000" as uint16 fails with
    // result_out_of_range, and empty text fails outright.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator equal is false for different lengths, so "TCP" never matches "TCPv6".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// "127.0.0.1:10809" or "[::]:10809": the port after the last colon.
std::optional<std::uint16_t> portOfAddress(std::string_view address) {
    // Taking the last colon skips the colons inside IPv6 brackets. "*:*" fails to parse and gives
    // nullopt.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    return parseNumber<std::uint16_t>(address.substr(colon + 1));
}

} // namespace

std::vector<std::int64_t> findNetstatListeners(std::string_view netstatOutput, std::uint16_t port) {
    std::vector<std::int64_t> found;
    forEachLine(netstatOutput, [&](std::string_view line) {
        // Proto, Local Address, Foreign Address, State, PID.
        const std::vector<std::string_view> columns = fields(line);
        // UDP lines have four columns with no state, and the header has seven, so both are
        // skipped.
        if (columns.size() != 5 || !equalsIgnoringCase(columns[0], "TCP"))
            return;
        // A nullopt port also differs from port, so unparsable addresses are skipped.
        if (portOfAddress(columns[1]) != port)
            return;
        // The state word is translated on some Windows languages; a listener is also the only
        // socket whose foreign port is 0.
        if (!equalsIgnoringCase(columns[3], "LISTENING") && portOfAddress(columns[2]) != 0)
            return;
        const auto pid = parseNumber<std::int64_t>(columns[4]);
        if (pid && *pid > 0 && std::find(found.begin(), found.end(), *pid) == found.end())
            found.push_back(*pid);
    });
    return found;
}

std::vector<std::uint64_t> findProcNetListenerInodes(std::string_view procNetTcp, std::uint16_t port) {
    // TCP_LISTEN, 10, in the kernel's hex state column.
    constexpr std::string_view kListenState = "0A";
    std::vector<std::uint64_t> inodes;
    forEachLine(procNetTcp, [&](std::string_view line) {
        // sl, local_address, rem_address, st, tx:rx queue, tr:when, retrnsmt, uid, timeout, inode, ...
        const std::vector<std::string_view> columns = fields(line);
        // The header starts with "sl" and has no colon, while data lines start with entries like
        // "0:".
        if (columns.size() < 10 || columns[0].empty() || columns[0].back() != ':')
            return;
        const std::string_view local = columns[1];
        const std::size_t colon = local.rfind(':');
        // Ports are hex: "0100007F:2A39" has port 0x2A39, which is 10809.
        if (colon == std::string_view::npos ||
            parseNumber<std::uint16_t>(local.substr(colon + 1), 16) != port)
            return;
        if (!equalsIgnoringCase(columns[3], kListenState))
            return;
        const auto inode = parseNumber<std::uint64_t>(columns[9]);
        if (inode && *inode != 0)
            inodes.push_back(*inode);
    });
    return inodes;
}

std::optional<std::uint64_t> socketInodeOfLink(std::string_view linkTarget) {
    constexpr std::string_view kPrefix = "socket:[";
    // "socket:[12345]" gives 12345, while "pipe:[7]" and "socket:[]" give nullopt.
    if (!linkTarget.starts_with(kPrefix) || !linkTarget.ends_with(']'))
        return std::nullopt;
    return parseNumber<std::uint64_t>(
        linkTarget.substr(kPrefix.size(), linkTarget.size() - kPrefix.size() - 1));
}

} // namespace port_owner_parse
