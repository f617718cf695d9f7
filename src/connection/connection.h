#pragma once

#include "connection/core_port.h"
#include "connection/line_credentials.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class CoreProcess;

// The one owner of the connection in the process: its state, the core it started, the system
// proxy with its journal and the core configuration on disk. Every path that connects or
// disconnects (the power button, the watchdog, the tray, the window, log-out, the end of the
// program) goes through connect() and disconnect(); whatever the order of calls, at most one core
// of ours runs and none is left after a disconnect.
//
// A core is ours only if this client started it: a run it holds, or one an earlier run noted in the
// core journal that still is that very process. Whatever else listens on the core's port, also the
// same executable started by the user, is another program's and is never ended.
class Connection : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY stateChanged)

public:
    enum class State {
        Off,
        // The line's configuration is written and the proxy set; the core starts after its delay.
        Connecting,
        On,
        // A disconnect asked for; a core of ours is still ending.
        Disconnecting,
    };
    Q_ENUM(State)

    enum class Reason {
        // The power button, the watchdog and the tray's toggle.
        Toggled,
        // The window closes while connected: the link configuration is reset as well.
        WindowClosing,
        LoggingOut,
        // The program ends (a signal, the session's end, the window gone from another page).
        Exiting,
    };

    static constexpr int kStartDelayMs = 1000;
    static constexpr int kPlaceholderDelayMs = 3000;

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    [[nodiscard]] State state() const { return m_state; }
    // What the user sees as "connected": from the line's credentials until a disconnect.
    [[nodiscard]] bool isOn() const { return m_state == State::Connecting || m_state == State::On; }

    // Writes the line's configuration, points the system proxy at the core and starts the core
    // after the start delay. A core of ours still starting, running or ending is ended first.
    void connect(const LineCredentials& credentials);
    // Cancels a pending start, ends every core of ours (also one an earlier run noted) and clears
    // the system proxy when it may be ours. done (may be empty) runs once all of that finished.
    void disconnect(Reason reason, std::function<void()> done = {});

    // At start, before anything connects: ends a core of ours that an earlier run left running,
    // and clears the system proxy that run set when it still points at the core. A proxy changed
    // since is left as it is. done (may be empty) runs when all of it finished.
    void cleanUpAfterEarlierRun(std::function<void()> done = {});

    // Who listens on the core's port right now: a core of ours, another program, or nobody.
    void findPortHolder(std::function<void(core_port::Holder)> done) const;

    // Settable so tests run in milliseconds.
    void setStartDelayMs(int ms) { m_startDelayMs = ms; }
    void setPlaceholderDelayMs(int ms) { m_placeholderDelayMs = ms; }
    [[nodiscard]] int startDelayMs() const { return m_startDelayMs; }

signals:
    void stateChanged();
    // The core ended on its own while connected; the connection is off and the proxy cleared.
    void coreLost();

private:
    void setState(State state);
    void launchCore();
    void onCoreStarted(CoreProcess* run);
    void onCoreEnded(CoreProcess* run);
    // Ends the current run (or its pending start); it joins the runs that are ending.
    void retireCurrentRun();
    void settleIfAllEnded();
    void schedulePlaceholder(int delayMs);

    void pointProxyAtCore();
    void clearProxy(std::function<void(bool cleared)> done);
    [[nodiscard]] bool isOwnRun(qint64 pid) const;
    [[nodiscard]] bool isOurCore(qint64 pid) const;
    // Ends the cores noted by earlier runs that still run as the very processes noted, and tells
    // in the log of every other listener on the port that it is left running. done learns whether
    // a core was ended.
    void endCoresOfEarlierRuns(std::function<void(bool coreEnded)> done);

    State m_state = State::Off;
    int m_startDelayMs = kStartDelayMs;
    int m_placeholderDelayMs = kPlaceholderDelayMs;
    QTimer m_startTimer;
    // The run of the current connection, once launched; runs ended but not yet over.
    QPointer<CoreProcess> m_run;
    std::vector<QPointer<CoreProcess>> m_ending;
    // The latest configuration written; an older one's placeholder must not overwrite it.
    quint64 m_configNumber = 0;
    // A clear that finishes after a newer set must leave that set's journal.
    quint64 m_proxySets = 0;
    // Waiting until no core of ours runs.
    std::vector<std::function<void()>> m_whenAllEnded;
};
