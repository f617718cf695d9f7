#pragma once

#include "lines/line_record.h"

#include <QJsonValue>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The line list page's state: one record per line the server lists, and the "选择" choice that
// stores the line, tells the home page and closes the page.
class ServerListPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY linesChanged)

public:
    // Set-up: requests the lines once.
    explicit ServerListPageState(QObject* parent = nullptr);

    [[nodiscard]] const std::vector<LineRecord>& lines() const { return m_lines; }
    // What each row shows: userCountText, name, regionText, tags.
    [[nodiscard]] QVariantList rows() const;

    // The "选择" button of the row at index.
    Q_INVOKABLE void choose(int index);
    // A tag chip pressed or long-pressed: only logged.
    Q_INVOKABLE void logTag(const QString& tag) const;

signals:
    void linesChanged();

private:
    void loadLines();
    void appendLines(const QJsonValue& data);
    [[nodiscard]] QString linesText() const;

    std::vector<LineRecord> m_lines;
};
