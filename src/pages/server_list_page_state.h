#pragma once

#include "lines/line_record.h"

#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// One row of the line list page.
struct LineRow {
    Q_GADGET
    QML_VALUE_TYPE(lineRow)
    Q_PROPERTY(QString userCountText MEMBER userCountText)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString regionText MEMBER regionText)
    Q_PROPERTY(QStringList tags MEMBER tags)

public:
    QString userCountText;
    QString name;
    QString regionText;
    QStringList tags;
};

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
    // One LineRow per line, in the server's order.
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
