/*
 * Covers the three parsers in port_owner_parse with fixed text inputs. findNetstatListeners turns
 * recorded netstat output into the process IDs listening on port 10809. findProcNetListenerInodes
 * turns a kernel TCP socket table into the inode numbers of that port's listening sockets.
 * socketInodeOfLink reads the number out of a descriptor link target of the form socket:[N], the
 * same kind of unsigned inode number that the table parser returns.
 */
#include "platform/port_owner_parse.h"
#include "support/netstat_recordings.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

// Declaring these types lets them be used as data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(std::string)

using Pids = std::vector<std::int64_t>;
Q_DECLARE_METATYPE(Pids)
Q_DECLARE_METATYPE(std::vector<std::uint64_t>)
Q_DECLARE_METATYPE(std::optional<std::uint64_t>)

namespace {
// The table's header line, which the parser has to skip before reading socket rows.
const std::string kProcHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";
} // namespace

class PortOwnerParseTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheNetstatListeners_data() {
        QTest::addColumn<std::string>("output");
        QTest::addColumn<Pids>("expected");

        // One row per recording: its name becomes the row name, and the PIDs listed for it are the
        // expected result.
        for (const auto& recording : netstat_recordings::all())
            QTest::newRow(recording.name) << recording.output << recording.listenersOf10809;
    }

    void findsTheNetstatListeners() {
        QFETCH(std::string, output);
        QFETCH(Pids, expected);
        QCOMPARE(port_owner_parse::findNetstatListeners(output, 10809), expected);
    }

    // In the first IPv4 row, 2A39 is the remote port of an established connection, so only the
    // local port in the LISTEN state (0A) may count.
    void findsProcListenerInodes_data() {
        QTest::addColumn<std::string>("table");
        QTest::addColumn<std::vector<std::uint64_t>>("expected");

        // 10809 = 0x2A39; state 0A = LISTEN, 01 = ESTABLISHED.
        QTest::newRow("IPv4 listener after a connection to it")
            << kProcHeader + "   0: 0100007F:C822 0100007F:2A39 01 00000000:00000000 00:00000000 00000000  "
                             "1000        0 "
                             "88001 1 0000000000000000 20 4 30 10 -1\n"
                             "   1: 0100007F:2A39 00000000:0000 0A 00000000:00000000 00:00000000 00000000  "
                             "1000        0 "
                             "77123 1 0000000000000000 100 0 0 10 0\n"
            << std::vector<std::uint64_t>{77123};
        // IPv6 rows have 32-digit addresses, but the port after the colon is read the same way.
        QTest::newRow("IPv6 listener")
            << kProcHeader +
                   "   0: 00000000000000000000000001000000:2A39 00000000000000000000000000000000:0000 0A "
                   "00000000:00000000 00:00000000 00000000  1000        0 66001 1 0000000000000000 100 0 0 "
                   "10 0\n"
            << std::vector<std::uint64_t>{66001};
        // The local port matches, but state 01 is not LISTEN, so it is left out.
        QTest::newRow("accepted connection on the port is not a listener")
            << kProcHeader +
                   "   2: 0100007F:2A39 0100007F:C822 01 00000000:00000000 00:00000000 00000000  1000    "
                   "    0 88002 1 0000000000000000 20 4 30 10 -1\n"
            << std::vector<std::uint64_t>{};
        // 2A3A is 10810, one above the port being looked for.
        QTest::newRow("another port")
            << kProcHeader +
                   "   0: 0100007F:2A3A 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000    "
                   "    0 55555 1 0000000000000000 100 0 0 10 0\n"
            << std::vector<std::uint64_t>{};
        QTest::newRow("inode 0 (socket being torn down) is skipped")
            << kProcHeader +
                   "   0: 0100007F:2A39 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0    "
                   "    0 0 1 0000000000000000 100 0 0 10 0\n"
            << std::vector<std::uint64_t>{};
        // These rows stop right after the inode field, so only the fields up to the inode are
        // needed. Both inodes are returned in table order.
        QTest::newRow("two listeners")
            << kProcHeader + "   0: 00000000:2A39 00000000:0000 0A 00000000:00000000 00:00000000 "
                             "00000000  1000 0 11 1\n"
                             "   1: 0100007F:2A39 00000000:0000 0A 00000000:00000000 00:00000000 "
                             "00000000  1000 0 12 1\n"
            << std::vector<std::uint64_t>{11, 12};
        QTest::newRow("empty") << std::string() << std::vector<std::uint64_t>{};
        // Rows that cannot be parsed are skipped, giving an empty list rather than a failure.
        QTest::newRow("garbage") << std::string("0: zz:qq 0A\n\n::::\n") << std::vector<std::uint64_t>{};
    }

    void findsProcListenerInodes() {
        QFETCH(std::string, table);
        QFETCH(std::vector<std::uint64_t>, expected);
        QCOMPARE(port_owner_parse::findProcNetListenerInodes(table, 10809), expected);
    }

    void readsSocketLinks_data() {
        QTest::addColumn<std::string>("target");
        QTest::addColumn<std::optional<std::uint64_t>>("expected");
        // Only the exact form gives a number: the target must start with "socket:[", hold at least
        // one digit and end with "]". A pipe, a path that merely contains the text, an empty
        // number or a missing bracket give nothing.
        QTest::newRow("socket") << std::string("socket:[77123]") << std::optional<std::uint64_t>(77123);
        QTest::newRow("pipe") << std::string("pipe:[77123]") << std::optional<std::uint64_t>();
        QTest::newRow("file") << std::string("/tmp/socket:[1]") << std::optional<std::uint64_t>();
        QTest::newRow("empty number") << std::string("socket:[]") << std::optional<std::uint64_t>();
        QTest::newRow("unterminated") << std::string("socket:[12") << std::optional<std::uint64_t>();
    }

    void readsSocketLinks() {
        QFETCH(std::string, target);
        QFETCH(std::optional<std::uint64_t>, expected);
        QCOMPARE(port_owner_parse::socketInodeOfLink(target), expected);
    }
};

QTEST_GUILESS_MAIN(PortOwnerParseTest)
#include "port_owner_parse_test.moc"
