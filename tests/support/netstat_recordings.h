/*
 * Supplies a table of recorded netstat listings, each paired with the process ids a parser should
 * find listening on port 10809, so a parser test can loop over all() and compare. The cases cover
 * CR LF and LF line ends, IPv4 and IPv6 addresses, established connections on the same port,
 * longer ports ending in the same digits, UDP rows, a translated state word, an empty or malformed
 * listing and one process on two addresses.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// `netstat -ano` outputs as Windows prints them, each with the process that listens on port 10809
// in it. Plain std C++: the Linux unit test and the Windows test program under Wine read the same.
namespace netstat_recordings {

// One case: the name labels the test row, output is the raw listing text, and listenersOf10809 is
// the expected answer.
struct Recording {
    const char* name;
    std::string output;
    // Every process listening on port 10809, in the order of the listing, each once.
    std::vector<std::int64_t> listenersOf10809;
};

// Builds the cases afresh on each call; the header lines are prepended only where a case includes
// them, so some cases check that bare rows parse too.
inline std::vector<Recording> all() {
    const std::string header =
        "\r\nActive Connections\r\n\r\n"
        "  Proto  Local Address          Foreign Address        State           PID\r\n";
    using Pids = std::vector<std::int64_t>;
    // The expectations pin the rules: a translated state word (ABHÖREN) still counts, so matching
    // the English LISTENING alone would fail; rows where 10809 is only the foreign port, UDP rows,
    // ports 110809 and 20809, and the pid x12 give nothing; pid 33 on two addresses is listed
    // once.
    return {
        {"listener, CR LF line ends",
         header + "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1020\r\n"
                  "  TCP    127.0.0.1:10809        0.0.0.0:0              LISTENING       4312\r\n",
         Pids{4312}},
        {"a browser's connection to the proxy comes first",
         header + "  TCP    127.0.0.1:51234        127.0.0.1:10809        ESTABLISHED     9001\r\n"
                  "  TCP    127.0.0.1:10809        127.0.0.1:51234        ESTABLISHED     4312\r\n"
                  "  TCP    127.0.0.1:10809        0.0.0.0:0              LISTENING       4312\r\n",
         Pids{4312}},
        {"IPv6 listener",
         header + "  TCP    [::]:135               [::]:0                 LISTENING       1020\r\n"
                  "  TCP    [::1]:10809            [::]:0                 LISTENING       5150\r\n",
         Pids{5150}},
        {"only connections, no listener",
         header + "  TCP    127.0.0.1:51234        127.0.0.1:10809        ESTABLISHED     9001\r\n"
                  "  TCP    127.0.0.1:51236        127.0.0.1:10809        TIME_WAIT       0\r\n",
         Pids{}},
        {"a longer port that ends in the same digits",
         header + "  TCP    0.0.0.0:110809         0.0.0.0:0              LISTENING       77\r\n"
                  "  TCP    0.0.0.0:20809          0.0.0.0:0              LISTENING       78\r\n",
         Pids{}},
        {"UDP on the same port is not a listener",
         header + "  UDP    0.0.0.0:10809          *:*                                    66\r\n", Pids{}},
        {"state word in another language",
         header + "  TCP    127.0.0.1:10809        0.0.0.0:0              ABHÖREN         4312\r\n",
         Pids{4312}},
        {"plain LF line ends", "  TCP    127.0.0.1:10809    0.0.0.0:0    LISTENING    12\n", Pids{12}},
        {"last line without line end", "  TCP    127.0.0.1:10809    0.0.0.0:0    LISTENING    13", Pids{13}},
        {"nothing", "", Pids{}},
        {"pid is not a number", "  TCP    127.0.0.1:10809    0.0.0.0:0    LISTENING    x12\r\n", Pids{}},
        {"every listener, in order",
         header + "  TCP    [::1]:10809            [::]:0                 LISTENING       31\r\n"
                  "  TCP    127.0.0.1:10809        0.0.0.0:0              LISTENING       32\r\n",
         Pids{31, 32}},
        {"one process on two addresses is named once",
         header + "  TCP    0.0.0.0:10809          0.0.0.0:0              LISTENING       33\r\n"
                  "  TCP    [::]:10809             [::]:0                 LISTENING       33\r\n",
         Pids{33}},
    };
}

} // namespace netstat_recordings
