/*
 * Fuzzes the port_owner_parse helpers that find which process or socket owns a listening port.
 * Each input is parsed as-is by the netstat parser and the /proc parser, and then again with one
 * synthesized listener line for the same port added. The raw runs may report anything or nothing,
 * but every reported id must be positive and every inode nonzero. The added line must always be
 * found, first for netstat and exactly once. The text is also tried as a socket link, and a built
 * "socket:[N]" link must give back N.
 */
#include "fuzz_check.h"
#include "platform/port_owner_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Input: two bytes of port, four of process id or inode, then any listing text. A listener line
// put in front of (netstat) or after (/proc) that text is always found, whatever the text holds;
// nothing else is ever reported as an owner.
namespace {

// Reads count bytes big-endian, so bytes 0x1F 0x90 give 8080.
std::uint32_t readNumber(const uint8_t* data, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | data[i];
    return value;
}

std::string netstatListenerLine(std::uint16_t port, std::int64_t pid) {
    return "  TCP    0.0.0.0:" + std::to_string(port) + "          0.0.0.0:0              LISTENING       " +
           std::to_string(pid) + "\r\n";
}

// A /proc listing row in the listener state 0A for the given port, with the inode in its tenth
// field.
std::string procListenerLine(std::uint16_t port, std::uint64_t inode) {
    char local[32];
    // %04X gives four upper-case hex digits, so port 80 becomes "0050" and 65535 becomes "FFFF".
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    return "   7: " + std::string(local) +
           " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 " +
           std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0";
}

// When the parser accepts a link, the link must be exactly "socket:[digits]" and the digits must
// equal the inode. Leading zeros are stripped, so "socket:[007]" compares as "7", while "0" is
// kept as "0".
void checkSocketLink(std::string_view link) {
    const auto inode = port_owner_parse::socketInodeOfLink(link);
    if (!inode)
        return;
    require(link.starts_with("socket:[") && link.ends_with(']'), "only socket links have an inode");
    // Drops the eight-character "socket:[" prefix and the closing bracket.
    std::string_view digits = link.substr(8, link.size() - 9);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    require(digits == std::to_string(*inode), "the inode is the number in the brackets");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Six bytes are needed for the port and the number; shorter inputs are skipped.
    if (size < 6)
        return 0;
    const auto port = static_cast<std::uint16_t>(readNumber(data, 2));
    const std::uint32_t number = readNumber(data + 2, 4);
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    const auto pids = port_owner_parse::findNetstatListeners(text, port);
    require(std::all_of(pids.begin(), pids.end(), [](std::int64_t pid) { return pid > 0; }),
            "a listener's process id is positive");
    // Adding 1 keeps the pid at least 1, and the int64 holds 2^32 without wrapping.
    const std::int64_t ownPid = static_cast<std::int64_t>(number) + 1;
    const auto withOwn =
        port_owner_parse::findNetstatListeners(netstatListenerLine(port, ownPid) + std::string(text), port);
    require(!withOwn.empty() && withOwn.front() == ownPid, "a listener of its own comes first");
    // If the text names the same pid again, the parser must still report it only once.
    require(std::count(withOwn.begin(), withOwn.end(), ownPid) == 1, "each process is named once");

    const auto inodes = port_owner_parse::findProcNetListenerInodes(text, port);
    require(std::find(inodes.begin(), inodes.end(), 0) == inodes.end(), "no inode 0");
    // Adding 1 avoids inode 0, which the parser must never report.
    const std::uint64_t ownInode = static_cast<std::uint64_t>(number) + 1;
    const auto inodesWithOwn = port_owner_parse::findProcNetListenerInodes(
        std::string(text) + "\n" + procListenerLine(port, ownInode), port);
    require(std::find(inodesWithOwn.begin(), inodesWithOwn.end(), ownInode) != inodesWithOwn.end(),
            "a listening socket is found");
    // The appended row must neither merge into the text's last line nor change what the text's
    // rows give.
    require(inodesWithOwn.size() == inodes.size() + 1, "a line of its own adds exactly one inode");

    checkSocketLink(text);
    require(port_owner_parse::socketInodeOfLink("socket:[" + std::to_string(ownInode) + "]") == ownInode,
            "a socket link gives its inode");
    return 0;
}
