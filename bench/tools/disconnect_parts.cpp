// nimbrel-bench-disconnect-parts: times, in this process, the two steps a disconnect takes before
// the core dies: finding the process that listens on a port (core_platform::findListeners) and
// running one short command the way the client does (QProcess, start to finish). Prints the
// median [min-max] of each in milliseconds.
#include "port_probe.h"

#include "platform/core_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kRuns = 21;

// A listening socket on a free loopback port; returns the port, 0 on failure.
std::uint16_t listenSomewhere(int& fd) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 1) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void printSummary(const char* name, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-34s %7.2f ms [%.2f-%.2f]\n", name, samples[samples.size() / 2], samples.front(),
                samples.back());
}

double elapsedMs(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int listener = -1;
    const std::uint16_t port = listenSomewhere(listener);
    if (port == 0) {
        std::fputs("cannot listen on loopback\n", stderr);
        return 1;
    }

    std::vector<double> lookups;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        const auto owners = core_platform::findListeners({}, port);
        lookups.push_back(elapsedMs(clock));
        if (owners != std::vector<std::int64_t>{getpid()}) {
            std::fputs("the lookup did not find this process\n", stderr);
            return 1;
        }
    }
    printSummary("find the port's owner (/proc scan)", lookups);

    std::vector<double> commands;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral("kill"), {QStringLiteral("-0"), QString::number(getpid())});
        process.waitForFinished();
        commands.push_back(elapsedMs(clock));
    }
    printSummary("run 'kill -0' (QProcess)", commands);
    close(listener);
    return 0;
}
