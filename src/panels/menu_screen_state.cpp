/*
 * Backs the side menu. A static table pairs each entry's id, title and icon glyph with the action
 * a tap runs. entriesForView hands id, title and icon to QML, and open finds an entry by id and
 * runs its action. logout clears the stored token, disconnects, lets the window close again and
 * resets navigation to the login page. dragMoved asks the view to close the panel once a leftward
 * drag passes the close distance.
 */
#include "panels/menu_screen_state.h"

#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/provider_links.h"
#include "connection/connection.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "shell/window_control.h"

namespace {
void openAddress(const QString& address) {
    // When the launcher reports that it could not open the address, the user sees an error toast
    // instead of nothing.
    if (!AppServices::urlLauncher().openUrl(address))
        AppServices::toast().showError(QStringLiteral("无法打开链接"));
}
} // namespace

MenuScreenState::MenuScreenState(QObject* parent) : QObject(parent) {
}

const QList<MenuScreenState::Item>& MenuScreenState::items() {
    // Built on the first call and shared by every instance; its order is the order in which the
    // view lists the entries.
    static const QList<Item> all{
        {Entry::Recharge, QStringLiteral("充值"), QStringLiteral("\ueafb"),
         [] {
             logLine(QStringLiteral("充值"));
             AppServices::navigator().push(Navigator::kPayRoute);
         }},
        // The addresses are read at the tap: the version check may have replaced the built-in ones.
        {Entry::Website, QStringLiteral("官网"), QStringLiteral("\ue894"),
         [] {
             openAddress(AppServices::providerLinks().website);
         }},
        {Entry::Contact, QStringLiteral("联系方式"), QStringLiteral("\ue8a8"),
         [] {
             openAddress(AppServices::providerLinks().contact);
         }},
        {Entry::SharedWebsites, QStringLiteral("共享资源"), QStringLiteral("\ue2c8"),
         [] {
             AppServices::navigator().push(Navigator::kResourcesRoute);
         }},
        {Entry::Questions, QStringLiteral("常见问题"), QStringLiteral("\uf02f"),
         [] {
             AppServices::navigator().push(Navigator::kAnswerRoute);
         }},
    };
    return all;
}

QVariantList MenuScreenState::entriesForView() {
    QVariantList list;
    for (const Item& item : items())
        list.append(QVariant::fromValue(MenuEntry{static_cast<int>(item.id), item.title, item.icon}));
    return list;
}

void MenuScreenState::open(int entry) {
    // Ids are compared as ints because QML passes plain numbers; an id that matches no entry does
    // nothing.
    for (const Item& item : items()) {
        if (static_cast<int>(item.id) == entry) {
            item.action();
            return;
        }
    }
}

void MenuScreenState::logout() {
    PreferenceStore::remove(preference_key::token);
    logLine(QStringLiteral("退出中..."));
    AppServices::connection().disconnect(Connection::Reason::LoggingOut);
    AppServices::window().setPreventClose(false);
    // No page of the ended session stays; the line selection stays for the next login.
    AppServices::navigator().resetTo(Navigator::kLoginRoute);
}

void MenuScreenState::dragMoved(qreal offsetX) {
    // Only leftward drags count. With the distance 6, an offset of -7 emits closeRequested, while
    // -6 or any rightward offset does not. A drag that keeps moving past the distance emits on
    // every move.
    if (offsetX < -kCloseDragDistance)
        emit closeRequested();
}
