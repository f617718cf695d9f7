#pragma once

#include <QString>

#include <vector>

// The page that owns the connection and answers the tray menu (the home page).
class TrayListener {
public:
    virtual ~TrayListener() = default;
    [[nodiscard]] virtual bool isConnected() const = 0;
    // The power button.
    virtual void toggleConnection() = 0;
    // Ends the program, cleaning up first while connected.
    virtual void quitFromTray() = 0;
};

// What the tray menu does; the icon only shows it. The latest listener answers.
class Tray {
public:
    void addListener(TrayListener* listener);
    void removeListener(TrayListener* listener);
    [[nodiscard]] bool hasListener(const TrayListener* listener) const;

    // "断开" while connected, otherwise "连接".
    [[nodiscard]] QString connectionActionText() const;
    // Connecting needs the home page.
    [[nodiscard]] bool canToggleConnection() const;
    void toggleConnection();
    void showWindow();
    void quit();

private:
    [[nodiscard]] TrayListener* current() const;

    std::vector<TrayListener*> m_listeners;
};
