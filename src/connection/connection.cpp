#include "connection/connection.h"

#include "connection/core_config.h"
#include "connection/core_port.h"
#include "connection/core_process.h"
#include "connection/proxy_journal.h"
#include "platform/core_platform.h"
#include "platform/system_proxy.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <memory>

namespace {
// Runs done once count calls of the returned step have been made.
std::function<void()> afterSteps(int count, std::function<void()> done) {
    auto remaining = std::make_shared<int>(count);
    return [remaining, done = std::move(done)] {
        if (--*remaining == 0 && done)
            done();
    };
}
} // namespace

Connection::Connection(QObject* parent) : QObject(parent) {
    m_startTimer.setSingleShot(true);
    QObject::connect(&m_startTimer, &QTimer::timeout, this, &Connection::launchCore);
}

Connection::~Connection() {
    // The runs end with their objects; nothing is reported to anyone any more.
    for (const QPointer<CoreProcess>& run : m_ending)
        delete run.data();
    delete m_run.data();
}

void Connection::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void Connection::connect(const LineCredentials& credentials) {
    retireCurrentRun();
    setState(State::Connecting);
    ++m_configNumber;
    core_config::writeCoreConfig(credentials.configTemplate, credentials.userId);
    pointProxyAtCore();
    logLine(QStringLiteral("启动exe文件中111====================================================>>>>"));
    m_startTimer.start(m_startDelayMs);
}

void Connection::launchCore() {
    // Two cores would share the port: the kernel spreads connections over both.
    for (const QPointer<CoreProcess>& run : m_ending) {
        if (run)
            return;
    }
    auto* run = new CoreProcess(this);
    m_run = run;
    QObject::connect(run, &CoreProcess::started, this, [this, run] { onCoreStarted(run); });
    QObject::connect(run, &CoreProcess::ended, this, [this, run] { onCoreEnded(run); });
    run->start(AppPaths::join(
        {QStringLiteral("connect"), QString::fromStdString(core_platform::coreExecutableName())}));
}

void Connection::onCoreStarted(CoreProcess* run) {
    if (run != m_run)
        return;
    setState(State::On);
    schedulePlaceholder(m_placeholderDelayMs);
}

void Connection::onCoreEnded(CoreProcess* run) {
    const bool current = run == m_run;
    const bool started = run->hasStarted();
    run->deleteLater();
    if (!current) {
        settleIfAllEnded();
        return;
    }
    m_run = nullptr;
    // The live configuration must not stay on disk just because the core never ran.
    if (!started)
        schedulePlaceholder(0);
    // The proxy would point at nothing while the page still showed "connected".
    logLine(QStringLiteral("The core ended on its own; disconnecting."));
    clearProxy({});
    setState(State::Off);
    emit coreLost();
}

void Connection::retireCurrentRun() {
    if (m_startTimer.isActive() || (m_state == State::Connecting && !m_run)) {
        m_startTimer.stop();
        // This connection's configuration would otherwise stay on disk with its user id.
        schedulePlaceholder(0);
    }
    if (!m_run)
        return;
    CoreProcess* run = m_run;
    m_run = nullptr;
    m_ending.emplace_back(run);
    // The same command that ends a core found by its port, on the run's own process id.
    core_port::terminate(run->processId(), [run = QPointer<CoreProcess>(run)](bool ended) {
        if (!ended && run)
            run->kill();
    });
}

void Connection::settleIfAllEnded() {
    std::erase_if(m_ending, [](const QPointer<CoreProcess>& run) { return run.isNull() || run->isOver(); });
    if (!m_ending.empty())
        return;
    if (m_state == State::Disconnecting)
        setState(State::Off);
    // A connect waiting for the previous core to go may start its own now.
    if (m_state == State::Connecting && !m_run && !m_startTimer.isActive())
        launchCore();
    auto waiting = std::move(m_whenAllEnded);
    m_whenAllEnded.clear();
    for (const auto& done : waiting)
        done();
}

void Connection::disconnect(Reason reason, std::function<void()> done) {
    const bool proxyMayBeOurs =
        m_state != State::Off || proxy_journal::read(core_port::host(), core_port::number()).has_value();
    retireCurrentRun();
    setState(m_ending.empty() ? State::Off : State::Disconnecting);
    if (reason == Reason::WindowClosing)
        core_config::resetLinkConfig();
    const std::function<void()> stepDone = afterSteps(3, std::move(done));
    core_port::killPort(
        [self = QPointer<Connection>(this)](qint64 pid) { return self && self->isOwnRun(pid); },
        [stepDone](bool) { stepDone(); });
    if (proxyMayBeOurs)
        clearProxy([stepDone](bool) { stepDone(); });
    else
        stepDone();
    m_whenAllEnded.push_back(stepDone);
    // Queued: done never runs before disconnect() returned.
    QMetaObject::invokeMethod(this, &Connection::settleIfAllEnded, Qt::QueuedConnection);
}

bool Connection::isOwnRun(qint64 pid) const {
    if (m_run && m_run->processId() == pid)
        return true;
    for (const QPointer<CoreProcess>& run : m_ending) {
        if (run && run->processId() == pid)
            return true;
    }
    return false;
}

void Connection::schedulePlaceholder(int delayMs) {
    // Not bound to the run: the user id must leave the disk in any case, unless a newer connect
    // has written its own configuration meanwhile (its own placeholder follows).
    QTimer::singleShot(delayMs, this, [this, number = m_configNumber] {
        if (number == m_configNumber)
            core_config::writeCoreConfig(core_config::kPlaceholderTemplate, core_config::kPlaceholderValue);
    });
}

void Connection::pointProxyAtCore() {
    ++m_proxySets;
    proxy_journal::record(core_port::host(), core_port::number());
    AppServices::systemProxy().setHttpProxy(core_port::host(), core_port::number());
}

void Connection::clearProxy(std::function<void(bool cleared)> done) {
    AppServices::systemProxy().clear(
        [self = QPointer<Connection>(this), setsBefore = m_proxySets, done = std::move(done)](bool cleared) {
            if (cleared && self && self->m_proxySets == setsBefore)
                proxy_journal::remove();
            if (done)
                done(cleared);
        });
}

void Connection::cleanUpAfterEarlierRun(std::function<void()> done) {
    const auto finish = [done = std::move(done)] {
        if (done)
            done();
    };
    core_port::killPort({}, [self = QPointer<Connection>(this), finish](bool coreEnded) {
        if (coreEnded)
            logLine(QStringLiteral("Ended a core that an earlier run left running."));
        const auto entry = proxy_journal::read(core_port::host(), core_port::number());
        if (!self || !entry) {
            finish();
            return;
        }
        AppServices::systemProxy().read(
            [self, entry = *entry, finish](const std::optional<ProxySetting>& setting) {
                if (!setting) {
                    logLine(QStringLiteral(
                        "The system proxy can not be read; the note of an earlier change is kept."));
                    finish();
                    return;
                }
                if (!setting->pointsAt(entry.host, entry.port)) {
                    proxy_journal::remove();
                    logLine(QStringLiteral(
                        "The system proxy was changed after an earlier run; it is left as it is."));
                    finish();
                    return;
                }
                // Connected again meanwhile: the proxy is in use.
                if (!self || self->m_state != State::Off) {
                    finish();
                    return;
                }
                self->clearProxy([finish](bool cleared) {
                    if (cleared)
                        logLine(QStringLiteral(
                            "Cleared the system proxy that an earlier run left pointing at the core."));
                    finish();
                });
            });
    });
}
