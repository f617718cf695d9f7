#pragma once

#include "connection/connection.h"
#include "platform/tray.h"
#include "shell/window_control.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The home page's state: the power button, the link watchdog, the window's close button and the
// version check. The connection itself outlives the page: a new home page shows it as it is.
// Its destruction is the page's removal.
class HomePageState : public QObject, public WindowListener, public TrayListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(
        int watchdogIntervalMs READ watchdogIntervalMs WRITE setWatchdogIntervalMs NOTIFY timingChanged)
    Q_PROPERTY(int closeDelayMs READ closeDelayMs WRITE setCloseDelayMs NOTIFY timingChanged)

public:
    static constexpr int kWatchdogIntervalMs = 300'000;
    static constexpr int kCloseDelayMs = 2000;

    explicit HomePageState(QObject* parent = nullptr);
    ~HomePageState() override;

    [[nodiscard]] bool isOn() const { return m_connection && m_connection->isOn(); }

    // The power button and the watchdog: disconnects while on, otherwise starts a connect.
    Q_INVOKABLE void pressPowerButton();
    // Page initialisation; QML calls it once from Component.onCompleted.
    Q_INVOKABLE void initialize();

    void checkVersion();
    void startTimer();

    void onWindowEvent(const QString& eventName) override;

    [[nodiscard]] bool isConnected() const override { return isOn(); }
    void toggleConnection() override { pressPowerButton(); }
    void quitFromTray() override;

    [[nodiscard]] int watchdogIntervalMs() const { return m_watchdogIntervalMs; }
    void setWatchdogIntervalMs(int ms);
    [[nodiscard]] int closeDelayMs() const { return m_closeDelayMs; }
    void setCloseDelayMs(int ms);

signals:
    void isOnChanged();
    void timingChanged();

private:
    void connectSelectedLine();
    void requestCredentials(const QString& lineId);
    void disconnectLine();
    void onCredentials(const QJsonObject& envelope);
    void checkLink();
    void onCloseRequested();
    void onVersion(const QJsonObject& envelope);

    QPointer<Connection> m_connection;
    bool m_wasOn = false;
    QTimer m_watchdog;
    int m_watchdogIntervalMs = kWatchdogIntervalMs;
    int m_closeDelayMs = kCloseDelayMs;
};
