/*
 * Loads the website list from the server and keeps every parsed entry in m_full. m_shown holds
 * either all entries or the matches of the last search. A tap flips the entry's flag and opens its
 * address. Loading starts only through initialize.
 */
#include "resources/resources_state.h"

#include "app/app_services.h"
#include "app/log.h"
#include "app/toast.h"
#include "platform/url_launcher.h"
#include "utils/json_text.h"
#include "utils/http_manager.h"

#include <QJsonArray>

// Only row insertions and resets are forwarded as shownChanged; the dataChanged sent by refresh is
// not.
ResourcesState::ResourcesState(QObject* parent) : QObject(parent) {
    connect(&m_shown, &QAbstractItemModel::rowsInserted, this, &ResourcesState::shownChanged);
    connect(&m_shown, &QAbstractItemModel::modelReset, this, &ResourcesState::shownChanged);
}

void ResourcesState::initialize() {
    findWebsiteList();
}

void ResourcesState::findWebsiteList() {
    HttpManager::getInstance().get(
        this, kListPath, {}, [this](const QJsonObject& envelope) { addEntries(envelope); },
        [](const std::optional<QJsonObject>&) {
            // A failed request only writes a separator line to the log, and the list stays as it
            // was.
            logLine(QStringLiteral("-----------------------------") + QString(60, QLatin1Char('>')));
        });
}

void ResourcesState::addEntries(const QJsonObject& envelope) {
    logLine(QStringLiteral("版本信息：") + jsonText(envelope));
    const QJsonArray data = envelope.value(QStringLiteral("data")).toArray();
    for (const QJsonValue& element : data) {
        std::optional<User> user = User::fromJson(element);
        if (!user) {
            logLine(QStringLiteral("website entry skipped: name, url or imageUrl missing"));
            continue;
        }
        auto entry = std::make_shared<User>(std::move(*user));
        // Every entry joins the full list, but it is shown at once only until the first search.
        // After that, new entries appear only in a later search's results.
        m_full.push_back(entry);
        if (!m_filtered)
            m_shown.append(entry);
    }
}

void ResourcesState::onSearch(const QString& text) {
    // Both sides are lowered, so case is ignored. An empty text matches every entry, yet
    // m_filtered stays true.
    const QString needle = text.toLower();
    UserList matches;
    for (const std::shared_ptr<User>& user : m_full) {
        if (user->name.toLower().contains(needle))
            matches.push_back(user);
    }
    m_filtered = true;
    m_shown.reset(std::move(matches));
}

void ResourcesState::tap(int row) {
    const std::shared_ptr<User> user = m_shown.at(row);
    if (!user)
        return;
    // The flag is flipped before opening is tried, so it changes even when the browser can not be
    // opened.
    user->isFollowedByMe = !user->isFollowedByMe;
    m_shown.refresh(row);
    if (!AppServices::urlLauncher().openUrl(user->url))
        AppServices::toast().showError(QStringLiteral("无法打开该网站"));
}
