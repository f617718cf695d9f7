/*
 * Loads the website list from the server into a full list and a shown model that share their
 * entries; until the first search the shown model grows with the full list, afterwards it is
 * replaced by each search's matches.
 */
#include "websites/resources_state.h"

#include "backend/http_manager.h"
#include "backend/json_text.h"
#include "platform/url_launcher.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <QJsonArray>

ResourcesState::ResourcesState(QObject* parent) : QObject(parent) {
    // Both inserts and resets can change isEmpty(); a row refresh cannot, so dataChanged is not
    // forwarded.
    connect(&m_shown, &QAbstractItemModel::rowsInserted, this, &ResourcesState::shownChanged);
    connect(&m_shown, &QAbstractItemModel::modelReset, this, &ResourcesState::shownChanged);
}

void ResourcesState::initialize() {
    findWebsiteList();
}

void ResourcesState::findWebsiteList() {
    AppServices::http().get(
        this, kListPath, {}, [this](const QJsonObject& envelope) { addEntries(envelope); },
        [](const std::optional<QJsonObject>&) {
            logLine(QStringLiteral("-----------------------------") + QString(60, QLatin1Char('>')));
        });
}

void ResourcesState::addEntries(const QJsonObject& envelope) {
    logLine(QStringLiteral("版本信息：") + jsonText(envelope));
    const QJsonArray data = envelope.value(QStringLiteral("data")).toArray();
    // Entries are appended to what is already there; elements that fail fromJson are skipped one
    // by one.
    for (const QJsonValue& element : data) {
        std::optional<SharedWebsite> website = SharedWebsite::fromJson(element);
        if (!website) {
            logLine(QStringLiteral("website entry skipped: name, url or imageUrl missing"));
            continue;
        }
        auto entry = std::make_shared<SharedWebsite>(std::move(*website));
        m_full.push_back(entry);
        // After a search, entries that arrive later reach the shown list only at the next search.
        if (!m_filtered)
            m_shown.append(entry);
    }
}

void ResourcesState::onSearch(const QString& text) {
    // Case-insensitive substring match on the name; an empty text matches every entry, though the
    // list still counts as filtered.
    const QString needle = text.toLower();
    WebsiteList matches;
    for (const std::shared_ptr<SharedWebsite>& website : m_full) {
        if (website->name.toLower().contains(needle))
            matches.push_back(website);
    }
    m_filtered = true;
    m_shown.reset(std::move(matches));
}

void ResourcesState::tap(int row) {
    // at() gives null for an out-of-range row, so a stale row does nothing.
    const std::shared_ptr<SharedWebsite> website = m_shown.at(row);
    if (!website)
        return;
    // The flag flips before opening and stays flipped even if opening fails.
    website->isOpened = !website->isOpened;
    m_shown.refresh(row);
    if (!AppServices::urlLauncher().openUrl(website->url))
        AppServices::toast().showError(QStringLiteral("无法打开该网站"));
}
