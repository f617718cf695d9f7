#include "platform/single_instance.h"

#include "app/log.h"

#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kAskTimeoutMs = 1000;
const QByteArray kActivate = "activate\n";
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key)) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kActivate.trimmed()))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString SingleInstance::defaultKey() {
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("user")));
    return QStringLiteral("nimbrelvpn-") + user;
}

bool SingleInstance::claim() {
    // Start-up only: a short blocking ask to a peer that answers at once, before any window exists.
    QLocalSocket peer;
    peer.connectToServer(m_key);
    if (peer.waitForConnected(kAskTimeoutMs)) {
        peer.write(kActivate);
        peer.waitForBytesWritten(kAskTimeoutMs);
        peer.disconnectFromServer();
        logLine(QStringLiteral("another instance is running: asked it to show its window"));
        return false;
    }
    // Nobody answered: a socket file left by a crashed instance must not block this one.
    QLocalServer::removeServer(m_key);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(m_key))
        logLine(QStringLiteral("single-instance socket unavailable: ") + m_server.errorString());
    return true;
}
