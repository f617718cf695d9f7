#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One client per user (per desktop session on Windows). The first instance listens on a local
// socket in the user's private runtime folder; a later one asks it to come to the front and then
// exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // key names the socket (a name or a full path); the default is per user. An empty key claims
    // without listening.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);

    // true: this is the first instance and now listens. false: another one runs and was asked
    // to show itself.
    [[nodiscard]] bool claim();

    [[nodiscard]] static QString defaultKey();

signals:
    void activationRequested();

private:
    QString m_key;
    QLocalServer m_server;
};
