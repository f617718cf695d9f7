#pragma once

#include "app/window_control.h"
#include "platform/tray.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The home page's state: the connect/disconnect toggle, the link watchdog, the window's close
// button and the version check. Its destruction is the page's removal.
class HomePageState : public QObject, public WindowListener, public TrayListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(
        int watchdogIntervalMs READ watchdogIntervalMs WRITE setWatchdogIntervalMs NOTIFY timingChanged)
    Q_PROPERTY(int coreStartDelayMs READ coreStartDelayMs WRITE setCoreStartDelayMs NOTIFY timingChanged)
    Q_PROPERTY(
        int placeholderDelayMs READ placeholderDelayMs WRITE setPlaceholderDelayMs NOTIFY timingChanged)
    Q_PROPERTY(int closeDelayMs READ closeDelayMs WRITE setCloseDelayMs NOTIFY timingChanged)

public:
    static constexpr int kWatchdogIntervalMs = 300'000;
    static constexpr int kCoreStartDelayMs = 1000;
    static constexpr int kPlaceholderDelayMs = 3000;
    static constexpr int kCloseDelayMs = 2000;

    explicit HomePageState(QObject* parent = nullptr);
    ~HomePageState() override;

    [[nodiscard]] bool isOn() const { return m_isOn; }

    // The power button and the watchdog: disconnects while on, otherwise starts a connect.
    Q_INVOKABLE void pressBtn();
    // Page initialisation; QML calls it once from Component.onCompleted.
    Q_INVOKABLE void initialize();

    void checkVersion();
    void startTimer();
    void killPort();
    void startProxy();
    void stopProxy();

    void onWindowEvent(const QString& eventName) override;

    [[nodiscard]] bool isConnected() const override { return m_isOn; }
    void toggleConnection() override { pressBtn(); }
    void quitFromTray() override;

    [[nodiscard]] int watchdogIntervalMs() const { return m_watchdogIntervalMs; }
    void setWatchdogIntervalMs(int ms);
    [[nodiscard]] int coreStartDelayMs() const { return m_coreStartDelayMs; }
    void setCoreStartDelayMs(int ms);
    [[nodiscard]] int placeholderDelayMs() const { return m_placeholderDelayMs; }
    void setPlaceholderDelayMs(int ms);
    [[nodiscard]] int closeDelayMs() const { return m_closeDelayMs; }
    void setCloseDelayMs(int ms);

signals:
    void isOnChanged();
    void timingChanged();

private:
    void setIsOn(bool on);
    void connectRoad();
    void requestCredentials(const QString& lineId);
    void disconnectRoad();
    void onCredentials(const QJsonObject& envelope);
    void onCoreEnded(quint64 run);
    void checkLink();
    void onCloseRequested();
    void onVersion(const QJsonObject& envelope);

    bool m_isOn = false;
    // The latest core run this page started, and killPort's count at its start.
    quint64 m_coreRuns = 0;
    quint64 m_endRequestsAtRun = 0;
    QTimer m_watchdog;
    int m_watchdogIntervalMs = kWatchdogIntervalMs;
    int m_coreStartDelayMs = kCoreStartDelayMs;
    int m_placeholderDelayMs = kPlaceholderDelayMs;
    int m_closeDelayMs = kCloseDelayMs;
};
