/*
 * A list model over shared website entries for QML, with one role per field plus a picture role
 * filtered to web addresses; reset, append and refresh each send the model signals views need for
 * that change.
 */
#include "websites/website_list_model.h"

#include "platform/url_launcher.h"

int WebsiteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_websites.size());
}

QVariant WebsiteListModel::data(const QModelIndex& index, int role) const {
    // at() range-checks, so an index from an earlier list yields an empty QVariant rather than a
    // bad access.
    const std::shared_ptr<SharedWebsite> website = at(index.row());
    if (!index.isValid() || !website)
        return {};
    switch (role) {
    case NameRole:
        return website->name;
    case UrlRole:
        return website->url;
    case ImageUrlRole:
        return website->imageUrl;
    case PictureRole:
        return UrlLauncher::isWebAddress(website->imageUrl) ? website->imageUrl : QString();
    case OpenedRole:
        return website->isOpened;
    default:
        return {};
    }
}

QHash<int, QByteArray> WebsiteListModel::roleNames() const {
    return {{NameRole, "name"},
            {UrlRole, "url"},
            {ImageUrlRole, "imageUrl"},
            {PictureRole, "picture"},
            {OpenedRole, "isOpened"}};
}

std::shared_ptr<SharedWebsite> WebsiteListModel::at(int row) const {
    // Rows outside 0..rowCount()-1 give nullptr.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_websites[static_cast<size_t>(row)];
}

void WebsiteListModel::reset(WebsiteList websites) {
    // The whole list is swapped inside a reset, so views rebuild every row.
    beginResetModel();
    m_websites = std::move(websites);
    endResetModel();
}

void WebsiteListModel::append(std::shared_ptr<SharedWebsite> website) {
    const int row = rowCount();
    // Always one row, at the end.
    beginInsertRows(QModelIndex(), row, row);
    m_websites.push_back(std::move(website));
    endInsertRows();
}

void WebsiteListModel::refresh(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex changed = index(row);
    // Covers every role of that single row.
    emit dataChanged(changed, changed);
}
