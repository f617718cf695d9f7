// nimbrel-bench-soak: connects and disconnects through the home page's power button
// (HomePageState::pressPowerButton) against the reference server and the real core, and refreshes the line
// list (ServerListPageState, as the line page does when opened) once per cycle. Prints, one
// "name value" line each, its own resident memory, open file descriptors and threads after an
// early cycle and after the last, and how many child processes are left at the end. Run it under
// the 10809 lock, in a private desktop session.
#include "bench_session.h"
#include "port_probe.h"
#include "proc_stats.h"

#include "home/home_page_state.h"
#include "pages/server_list_page_state.h"
#include "shell/app_services.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {
constexpr std::uint16_t kCorePort = 10809;
constexpr int kPollMs = 5;
constexpr int kConnectLimitMs = 15'000;
constexpr int kFreeLimitMs = 10'000;
constexpr int kLinesLimitMs = 20'000;
// Before counting: the last disconnect's proxy commands and the sockets of the last requests end.
constexpr int kSettleMs = 2000;

int entriesIn(const QString& folder) {
    return static_cast<int>(
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

QString threadNames() {
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names.append(
                QString::fromUtf8(comm.readAll().trimmed()).replace(QLatin1Char(' '), QLatin1Char('_')));
    }
    names.sort();
    return names.join(QLatin1Char(','));
}

// Processes whose parent is this one (the core, proxy commands), from /proc.
int childProcesses() {
    const QString self = QString::number(getpid());
    int children = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (pid.toInt() <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // After the name: state, then the parent's id.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            ++children;
    }
    return children;
}

class Soak : public QObject {
public:
    Soak(int cycles, int earlyCycle) : m_cycles(cycles), m_earlyCycle(earlyCycle) {
        m_poll.setInterval(kPollMs);
        connect(&m_poll, &QTimer::timeout, this, &Soak::poll);
    }

    void start() { nextCycle(); }

private:
    using Done = std::function<void(bool reached)>;

    void nextCycle() {
        if (m_cycle == m_cycles)
            return settleThen([this] {
                report("last", m_cycle);
                std::printf("children_left %d\n", childProcesses());
                std::printf("cycles_done %d\n", m_cycle);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        if (m_cycle == m_earlyCycle && !m_earlyReported) {
            m_earlyReported = true;
            return settleThen([this] {
                report("early", m_cycle);
                nextCycle();
            });
        }
        ++m_cycle;
        refreshLines();
    }

    // What the line page does each time it is opened: a new state that asks for the list.
    void refreshLines() {
        auto page = std::make_shared<std::unique_ptr<ServerListPageState>>();
        auto guard = std::make_shared<QTimer>();
        guard->setSingleShot(true);
        connect(guard.get(), &QTimer::timeout, this, [this] { fail("no line list"); });
        guard->start(kLinesLimitMs);
        *page = std::make_unique<ServerListPageState>();
        connect(
            page->get(), &ServerListPageState::linesChanged, this,
            [this, page, guard] {
                guard->stop();
                // Closed like the page: after the answer is handled.
                QTimer::singleShot(0, this, [this, page, guard] {
                    page->reset();
                    pressConnect();
                });
            },
            Qt::SingleShotConnection);
    }

    void pressConnect() {
        m_state.pressPowerButton();
        waitForPort(true, kConnectLimitMs, [this](bool accepting) {
            if (!accepting)
                return fail("the core never accepted on 127.0.0.1:10809");
            pressDisconnect();
        });
    }

    void pressDisconnect() {
        if (!m_state.isOn())
            return fail("the home page does not show the connection as on");
        m_state.pressPowerButton();
        waitForPort(false, kFreeLimitMs, [this](bool free) {
            if (!free)
                return fail("127.0.0.1:10809 still taken after disconnecting");
            nextCycle();
        });
    }

    void settleThen(std::function<void()> next) { QTimer::singleShot(kSettleMs, this, std::move(next)); }

    static void report(const char* when, int cycle) {
        const pid_t self = getpid();
        std::printf("%s_cycle %d\n", when, cycle);
        std::printf("%s_rss_kib %ld\n", when, residentKib(self).value_or(-1));
        std::printf("%s_fds %d\n", when, entriesIn(QStringLiteral("/proc/self/fd")));
        std::printf("%s_threads %d\n", when, entriesIn(QStringLiteral("/proc/self/task")));
        // GLib's shared worker threads ("pool", used by the desktop's settings and keychain calls)
        // end on their own after some idle seconds: counted apart, so their timing is no growth.
        const QString names = threadNames();
        std::printf("%s_glib_pool_threads %lld\n", when,
                    static_cast<long long>(names.split(QLatin1Char(',')).count(QStringLiteral("pool"))));
        // Their names, for the log of the run: which thread came or went.
        std::printf("%s_thread_names %s\n", when, qPrintable(names));
        std::fflush(stdout);
    }

    void waitForPort(bool accepting, int limitMs, Done done) {
        m_wantAccepting = accepting;
        m_done = std::move(done);
        m_deadline.setRemainingTime(limitMs);
        m_poll.start();
        poll();
    }

    void poll() {
        if (!m_done)
            return;
        const bool reached = acceptsConnections(kCorePort) == m_wantAccepting;
        if (!reached && !m_deadline.hasExpired())
            return;
        m_poll.stop();
        std::exchange(m_done, nullptr)(reached);
    }

    void fail(const char* reason) {
        std::fprintf(stderr, "cycle %d: %s\n", m_cycle, reason);
        // Never leave a core behind on the shared port.
        if (m_state.isOn())
            m_state.pressPowerButton();
        waitForPort(false, kFreeLimitMs, [this](bool) { settleThen([] { QCoreApplication::exit(1); }); });
    }

    int m_cycles;
    int m_earlyCycle;
    int m_cycle = 0;
    bool m_earlyReported = false;
    HomePageState m_state;
    QTimer m_poll;
    QDeadlineTimer m_deadline;
    bool m_wantAccepting = false;
    Done m_done;
};
} // namespace

int main(int argc, char* argv[]) {
    prepareClientProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    addClientOptions(parser);
    parser.addOptions(
        {{QStringLiteral("cycles"), QStringLiteral("Connect/disconnect cycles."), QStringLiteral("n"),
          QStringLiteral("300")},
         {QStringLiteral("early"), QStringLiteral("Cycle after which the first figures are taken."),
          QStringLiteral("n"), QStringLiteral("30")}});
    parser.process(app);
    const std::optional<BenchSession::Account> account = clientAccountFrom(parser);
    const int cycles = parser.value(QStringLiteral("cycles")).toInt();
    const int early = parser.value(QStringLiteral("early")).toInt();
    if (!account || cycles < 1 || early < 1 || early >= cycles) {
        std::fputs("needs --api URL --email EMAIL --password PASSWORD --line-id ID --base-dir DIR "
                   "[--cycles N] [--early N < cycles]\n",
                   stderr);
        return 2;
    }

    // Each log line is stamped with the time since start.
    QElapsedTimer clock;
    clock.start();
    Soak soak(cycles, early);
    return runSignedIn(
        parser, *account,
        [&clock] {
            return QStringLiteral("[%1 s]").arg(static_cast<double>(clock.elapsed()) / 1000, 8, 'f', 3);
        },
        [&soak] { soak.start(); });
}
