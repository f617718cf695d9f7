#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One card of the recommended-lines panel, with its colours for the connection state.
struct LineCard {
    Q_GADGET
    QML_VALUE_TYPE(lineCard)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString region MEMBER region)
    Q_PROPERTY(QString userCountText MEMBER userCountText)
    Q_PROPERTY(QUrl flagSource MEMBER flagSource)
    Q_PROPERTY(bool abnormal MEMBER abnormal)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(QColor cardColor MEMBER cardColor)
    Q_PROPERTY(int elevation MEMBER elevation)
    Q_PROPERTY(QColor labelColor MEMBER labelColor)
    Q_PROPERTY(QColor userCountColor MEMBER userCountColor)
    Q_PROPERTY(QString markText MEMBER markText)
    Q_PROPERTY(QColor markColor MEMBER markColor)

public:
    QString name;
    QString region;
    QString userCountText;
    QUrl flagSource;
    // The server marks the line as not working (status -1).
    bool abnormal = false;
    bool selected = false;
    bool connected = false;
    QColor cardColor;
    int elevation = 0;
    QColor labelColor;
    QColor userCountColor;
    // "连接" or "已连接".
    QString markText;
    QColor markColor;
};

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
    // One LineCard per line, in the server's order.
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
    [[nodiscard]] LineCard cardFor(const LineSummary& line) const;

    bool m_isOn = false;
    QString m_selectedId;
    QList<LineSummary> m_serverList;
};
