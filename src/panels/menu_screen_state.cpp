#include "panels/menu_screen_state.h"

#include "backend/global_config.h"
#include "backend/preference_store.h"
#include "connection/connection.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "shell/window_control.h"

#include <QVariantMap>

namespace {
void openAddress(const QString& address) {
    if (!AppServices::urlLauncher().openUrl(address))
        AppServices::toast().showError(QStringLiteral("无法打开链接"));
}
} // namespace

MenuScreenState::MenuScreenState(QObject* parent) : QObject(parent) {
}

const QList<MenuItem>& MenuScreenState::items() {
    static const QList<MenuItem> all{
        {QStringLiteral("充值"), QStringLiteral("\ueafb"),
         [] {
             logLine(QStringLiteral("充值"));
             AppServices::navigator().push(Navigator::kPayRoute);
         }},
        // The addresses are read at the tap: the version check may have replaced the built-in ones.
        {QStringLiteral("官网"), QStringLiteral("\ue894"),
         [] {
             openAddress(GlobalConfig::website);
         }},
        {QStringLiteral("联系方式"), QStringLiteral("\ue8a8"),
         [] {
             openAddress(GlobalConfig::contact);
         }},
        {QStringLiteral("共享资源"), QStringLiteral("\ue2c8"),
         [] {
             AppServices::navigator().push(Navigator::kResourcesRoute);
         }},
        {QStringLiteral("常见问题"), QStringLiteral("\uf02f"),
         [] {
             AppServices::navigator().push(Navigator::kAnswerRoute);
         }},
    };
    return all;
}

QVariantList MenuScreenState::itemsForView() {
    QVariantList list;
    for (const MenuItem& item : items())
        list.append(QVariantMap{{QStringLiteral("title"), item.title}, {QStringLiteral("icon"), item.icon}});
    return list;
}

void MenuScreenState::pushPage(const QString& title) {
    for (const MenuItem& item : items()) {
        if (item.title == title) {
            item.action();
            return;
        }
    }
}

void MenuScreenState::logout() {
    PreferenceStore::remove(GlobalConfig::tokenKey);
    logLine(QStringLiteral("退出中..."));
    AppServices::connection().disconnect(Connection::Reason::LoggingOut);
    AppServices::window().setPreventClose(false);
    // No page of the ended session stays; the line selection stays for the next login.
    AppServices::navigator().resetTo(Navigator::kLoginRoute);
}

void MenuScreenState::dragMoved(qreal offsetX) {
    if (offsetX < -kCloseDragDistance)
        emit closeRequested();
}
