/*
 * Builds the tray icon and its menu and forwards every menu entry and every icon click to Tray.
 * The connection entry's text and enabled state are read from Tray when the icon is built and
 * again each time the menu is about to open.
 */
#include "platform/tray_icon.h"

#include "platform/tray.h"
#include "shell/app_paths.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

// The menu has no parent, so the destructor deletes it. The icon gets this object as its parent.
TrayIcon::TrayIcon(Tray& tray, QObject* parent)
    : QObject(parent), m_tray(tray), m_menu(new QMenu()),
      m_icon(new QSystemTrayIcon(
          QIcon(AppPaths::join({QStringLiteral("assets"), QStringLiteral("app-icon.png")})), this)) {
    m_connection = m_menu->addAction(QStringLiteral("连接"), this, [this] { m_tray.toggleConnection(); });
    m_menu->addAction(QStringLiteral("显示窗口"), this, [this] { m_tray.showWindow(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("退出"), this, [this] { m_tray.quit(); });
    // The state may change between two openings of the menu.
    connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::refreshConnectionAction);
    // Only a single click or a double click shows the window; any other activation reason does
    // nothing here.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_tray.showWindow();
    });
    m_icon->setToolTip(QStringLiteral("NimbrelVPN"));
    m_icon->setContextMenu(m_menu);
    // Fills the connection entry once before the icon appears, so it is set even before the first
    // aboutToShow.
    refreshConnectionAction();
    m_icon->show();
}

// QSystemTrayIcon does not take ownership of its context menu, so the menu is deleted here.
TrayIcon::~TrayIcon() {
    delete m_menu;
}

void TrayIcon::refreshConnectionAction() {
    m_connection->setText(m_tray.connectionActionText());
    m_connection->setEnabled(m_tray.canToggleConnection());
}
