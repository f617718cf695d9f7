#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The recommended-lines panel's state: every line the server offers as a card, the highlighted
// line, and the one-tap choice while no connection is open. The cards reach QML with their colours
// already chosen, so the panel's look per state is checked without a window.
class RecentConnectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(QColor headingColor READ headingColor NOTIFY isOnChanged)

public:
    // Set-up: requests the lines, reads the stored choice, follows LineSelectEvent.
    explicit RecentConnectionState(QObject* parent = nullptr);

    [[nodiscard]] bool isOn() const { return m_isOn; }
    void setIsOn(bool isOn);
    [[nodiscard]] QString selectedId() const { return m_selectedId; }
    // One map per line, in the server's order (keys: see cardFor in the source).
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] QColor headingColor() const;

    Q_INVOKABLE void getServerList();
    // The tap on the card at index.
    Q_INVOKABLE void chooseCard(int index);

signals:
    void isOnChanged();
    void selectedIdChanged();
    void cardsChanged();

private:
    // A line object's fields as the server sent them, of any JSON type.
    struct LineSummary {
        QJsonValue id;
        QJsonValue name;
        QJsonValue region;
        QJsonValue userCount;
        QJsonValue ssrAddress;
        QJsonValue status;
    };

    void loadSelectedLine();
    void replaceServerList(const QJsonValue& data);
    void setSelectedId(const QString& id);
    [[nodiscard]] QVariantMap cardFor(const LineSummary& line) const;

    bool m_isOn = false;
    QString m_selectedId;
    QList<LineSummary> m_serverList;
};
