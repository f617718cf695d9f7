#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A V2Ray line server on loopback (VMess in, straight out) for one user id, and the client
// configuration that reaches it through the core's HTTP inbound on 127.0.0.1:10809.
class LineServer {
public:
    explicit LineServer(const QString& userId);
    ~LineServer();
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // Starts the server and waits until it accepts; false when it could not.
    [[nodiscard]] bool start();
    // The configuration the account server sends the client, the user id left as "tmpUserId".
    [[nodiscard]] QString clientTemplate() const;

private:
    QString m_userId;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
    QProcess m_process;
};

// A loopback port nobody listens on right now.
[[nodiscard]] quint16 freeLoopbackPort();
