#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The subscription time panel: the due date fetched from the server and the colours of the
// connected and disconnected looks. The home page hands in its isOn.
class UserTimeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(QString dueDateLine READ dueDateLine NOTIFY timeTextChanged)
    Q_PROPERTY(bool isOn READ isOn WRITE setIsOn NOTIFY isOnChanged)
    Q_PROPERTY(QColor headingColor READ headingColor NOTIFY isOnChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY isOnChanged)
    Q_PROPERTY(int cardElevation READ cardElevation NOTIFY isOnChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY isOnChanged)
    Q_PROPERTY(QColor trackColor READ trackColor NOTIFY isOnChanged)
    Q_PROPERTY(QColor fillColor READ fillColor CONSTANT)

public:
    // "获取中" and 13 full stops.
    static inline const QString kLoadingText = QStringLiteral("获取中.............");
    static constexpr int kShownCharacters = 11;

    explicit UserTimeState(QObject* parent = nullptr);

    [[nodiscard]] QString timeText() const { return m_timeText; }
    [[nodiscard]] QString dueDateLine() const { return dueDateLineFor(m_timeText); }
    // The first 11 characters (a shorter text whole) followed by " 到期".
    [[nodiscard]] static QString dueDateLineFor(const QString& timeText);

    [[nodiscard]] bool isOn() const { return m_isOn; }
    void setIsOn(bool isOn);
    [[nodiscard]] QColor headingColor() const;
    [[nodiscard]] QColor cardColor() const;
    [[nodiscard]] int cardElevation() const { return m_isOn ? 3 : 0; }
    [[nodiscard]] QColor textColor() const;
    [[nodiscard]] QColor trackColor() const;
    [[nodiscard]] QColor fillColor() const;

    // Asks for the due date; the panel calls it when first shown and on the refresh icon.
    Q_INVOKABLE void getTime();
    // The "充值" button.
    Q_INVOKABLE void openRecharge();

signals:
    void timeTextChanged();
    void isOnChanged();

private:
    QString m_timeText = kLoadingText;
    bool m_isOn = false;
};
