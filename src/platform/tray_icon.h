#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;
class Tray;

// The icon in the system tray with its menu: "连接"/"断开", "显示窗口", "退出". Every entry is
// carried out by Tray; a click on the icon shows the window.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(Tray& tray, QObject* parent = nullptr);
    ~TrayIcon() override;

private:
    void refreshConnectionAction();

    Tray& m_tray;
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    QAction* m_connection = nullptr;
};
