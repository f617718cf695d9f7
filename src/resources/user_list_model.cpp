/*
 * Presents shared User entries to QML by role. Lookups go through the bounds-checked at, and
 * reset, append and refresh send the model notifications that keep views current.
 */
#include "resources/user_list_model.h"

#include "platform/url_launcher.h"

int UserListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_users.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
    // at returns null for any row outside the list; an invalid index has row -1, so it also ends
    // here.
    const std::shared_ptr<User> user = at(index.row());
    if (!index.isValid() || !user)
        return {};
    switch (role) {
    case NameRole:
        return user->name;
    case UrlRole:
        return user->url;
    case ImageUrlRole:
        return user->imageUrl;
    case PictureRole:
        return UrlLauncher::isWebAddress(user->imageUrl) ? user->imageUrl : QString();
    case FollowedRole:
        return user->isFollowedByMe;
    default:
        return {};
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const {
    return {{NameRole, "name"},
            {UrlRole, "url"},
            {ImageUrlRole, "imageUrl"},
            {PictureRole, "picture"},
            {FollowedRole, "isFollowedByMe"}};
}

std::shared_ptr<User> UserListModel::at(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_users[static_cast<size_t>(row)];
}

void UserListModel::reset(UserList users) {
    beginResetModel();
    m_users = std::move(users);
    endResetModel();
}

void UserListModel::append(std::shared_ptr<User> user) {
    const int row = rowCount();
    // The new row goes at the end: with three entries it becomes row 3.
    beginInsertRows(QModelIndex(), row, row);
    m_users.push_back(std::move(user));
    endInsertRows();
}

void UserListModel::refresh(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}
