// nimbrel-bench-connect: presses the home page's power button (HomePageState::pressPowerButton) against the
// reference server and the real core, and prints per run the credential round trip, the time from
// the press until the core accepts on 127.0.0.1:10809, and from the second press until that port
// is free again. Run it under the 10809 lock, in a private desktop session.
#include "bench_session.h"
#include "port_probe.h"

#include "backend/vpn_service.h"
#include "home/home_page_state.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {
constexpr std::uint16_t kCorePort = 10809;
constexpr int kPollMs = 1;
constexpr int kConnectLimitMs = 15'000;
constexpr int kFreeLimitMs = 10'000;
constexpr int kRoundTripLimitMs = 20'000;
// Pauses between steps so one step's leftovers (proxy commands, core shutdown) do not land in the next.
constexpr int kBeforePressMs = 300;
// Held long enough for the run's own placeholder write (3 s after the core started) to pass.
constexpr int kConnectedMs = 3500;
constexpr int kBetweenRunsMs = 500;
// The proxy commands of the last disconnect finish before the program ends.
constexpr int kBeforeExitMs = 1000;

class LatencyBench : public QObject {
public:
    LatencyBench(QString lineId, int runs) : m_lineId(std::move(lineId)), m_runs(runs) {
        m_poll.setTimerType(Qt::PreciseTimer);
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, &LatencyBench::poll);
        m_clock.start();
    }

    [[nodiscard]] double elapsedMs() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

    void start() {
        std::printf("start_delay_ms %d\n", AppServices::connection().startDelayMs());
        nextRun();
    }

private:
    using PortDone = std::function<void(bool reached)>;

    void nextRun() {
        if (m_run == m_runs) {
            QTimer::singleShot(kBeforeExitMs, this, [] { QCoreApplication::exit(0); });
            return;
        }
        ++m_run;
        waitForPort(false, kFreeLimitMs, [this](bool free) {
            if (!free)
                return fail("127.0.0.1:10809 is taken before connecting");
            measureRoundTrip();
        });
    }

    // The floor's variable part: the same credential request the press makes, on its own.
    void measureRoundTrip() {
        mark("round trip");
        auto* guard = new QTimer(this);
        guard->setSingleShot(true);
        connect(guard, &QTimer::timeout, this, [this] { fail("no answer to the credential request"); });
        guard->start(kRoundTripLimitMs);
        VpnService::v2rayInfo(m_lineId, this, [this, guard](const QJsonObject&) {
            guard->stop();
            guard->deleteLater();
            report("rtt_ms", elapsedMs());
            QTimer::singleShot(kBeforePressMs, this, &LatencyBench::pressConnect);
        });
    }

    void pressConnect() {
        mark("press (connect)");
        m_state.pressPowerButton();
        waitForPort(true, kConnectLimitMs, [this](bool accepting) {
            if (!accepting)
                return fail("the core never accepted on 127.0.0.1:10809");
            report("connect_ms", elapsedMs());
            QTimer::singleShot(kConnectedMs, this, &LatencyBench::pressDisconnect);
        });
    }

    void pressDisconnect() {
        if (!m_state.isOn())
            return fail("the home page does not show the connection as on");
        mark("press (disconnect)");
        m_state.pressPowerButton();
        waitForPort(false, kFreeLimitMs, [this](bool free) {
            if (!free)
                return fail("127.0.0.1:10809 still taken after disconnecting");
            report("disconnect_ms", elapsedMs());
            QTimer::singleShot(kBetweenRunsMs, this, &LatencyBench::nextRun);
        });
    }

    void waitForPort(bool accepting, int limitMs, PortDone done) {
        m_wantAccepting = accepting;
        m_portDone = std::move(done);
        m_portDeadline = elapsedMs() + limitMs;
        m_poll.start();
        poll();
    }

    void poll() {
        if (!m_portDone)
            return;
        const bool reached = acceptsConnections(kCorePort) == m_wantAccepting;
        if (!reached && elapsedMs() < m_portDeadline)
            return;
        m_poll.stop();
        std::exchange(m_portDone, nullptr)(reached);
    }

    // Times count from the latest mark; the log shows each client line against it.
    void mark(const char* step) {
        m_clock.restart();
        logLine(QStringLiteral("---- run %1: %2").arg(m_run).arg(QLatin1String(step)));
    }

    static void report(const char* name, double ms) {
        std::printf("%s %.1f\n", name, ms);
        std::fflush(stdout);
    }

    void fail(const char* reason) {
        std::fprintf(stderr, "run %d: %s\n", m_run, reason);
        // Never leave a core behind on the shared port.
        if (m_state.isOn())
            m_state.pressPowerButton();
        waitForPort(false, kFreeLimitMs, [this](bool) {
            QTimer::singleShot(kBeforeExitMs, this, [] { QCoreApplication::exit(1); });
        });
    }

    QString m_lineId;
    int m_runs;
    int m_run = 0;
    HomePageState m_state;
    QElapsedTimer m_clock;
    QTimer m_poll;
    bool m_wantAccepting = false;
    double m_portDeadline = 0;
    PortDone m_portDone;
};
} // namespace

int main(int argc, char* argv[]) {
    prepareClientProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    addClientOptions(parser);
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Connect/disconnect cycles."),
                      QStringLiteral("n"), QStringLiteral("5")});
    parser.process(app);
    const std::optional<BenchSession::Account> account = clientAccountFrom(parser);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    if (!account || runs < 1) {
        std::fputs(
            "needs --api URL --email EMAIL --password PASSWORD --line-id ID --base-dir DIR [--runs N]\n",
            stderr);
        return 2;
    }

    LatencyBench bench(account->lineId, runs);
    // Each log line is stamped with the time since the latest step began.
    return runSignedIn(
        parser, *account, [&bench] { return QStringLiteral("[%1 ms]").arg(bench.elapsedMs(), 8, 'f', 1); },
        [&bench] { bench.start(); });
}
