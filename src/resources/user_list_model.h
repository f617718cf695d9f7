#pragma once

#include "resources/user.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

using UserList = std::vector<std::shared_ptr<User>>;

// The entries on screen. Entries are shared with the full list, so a flag flipped here is the
// flag of the full list's entry too.
class UserListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // PictureRole: the picture address when it is a web address, else empty (nothing is loaded
    // from local files on a server's word).
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, ImageUrlRole, PictureRole, FollowedRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const UserList& users() const { return m_users; }
    [[nodiscard]] std::shared_ptr<User> at(int row) const;
    void reset(UserList users);
    void append(std::shared_ptr<User> user);
    // The entry's fields changed.
    void refresh(int row);

private:
    UserList m_users;
};
