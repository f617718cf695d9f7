#pragma once

#include "websites/shared_website.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

using WebsiteList = std::vector<std::shared_ptr<SharedWebsite>>;

// The entries on screen. Entries are shared with the full list, so a flag flipped here is the
// flag of the full list's entry too.
class WebsiteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // PictureRole: the picture address when it is a web address, else empty (nothing is loaded
    // from local files on a server's word).
    enum Role { NameRole = Qt::UserRole + 1, UrlRole, ImageUrlRole, PictureRole, OpenedRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const WebsiteList& websites() const { return m_websites; }
    [[nodiscard]] std::shared_ptr<SharedWebsite> at(int row) const;
    void reset(WebsiteList websites);
    void append(std::shared_ptr<SharedWebsite> website);
    // The entry's fields changed.
    void refresh(int row);

private:
    WebsiteList m_websites;
};
