#pragma once

#include "websites/website_list_model.h"

#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The shared resources page: the website list from the server, the search over it and the
// button of each row.
class ResourcesState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(WebsiteListModel* websites READ websites CONSTANT)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY shownChanged)

public:
    static inline const QString kListPath = QStringLiteral("/website/webList");

    explicit ResourcesState(QObject* parent = nullptr);

    // The shown list.
    [[nodiscard]] WebsiteListModel* websites() { return &m_shown; }
    [[nodiscard]] bool isEmpty() const { return m_shown.rowCount() == 0; }
    // Every entry of the last reply, in reply order.
    [[nodiscard]] const WebsiteList& fullList() const { return m_full; }

    // Page start: asks for the website list.
    Q_INVOKABLE void initialize();
    // At every change of the search text.
    Q_INVOKABLE void onSearch(const QString& text);
    // The row's button: flips its look and opens its address.
    Q_INVOKABLE void tap(int row);

signals:
    void shownChanged();

private:
    void findWebsiteList();
    void addEntries(const QJsonObject& envelope);

    WebsiteList m_full;
    WebsiteListModel m_shown;
    // Until the first search the shown list is the full list itself; from then on a filtered copy.
    bool m_filtered = false;
};
