#include "platform/single_instance.h"

#include "shell/log.h"

#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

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
#ifdef Q_OS_WIN
    // Pipe names are machine-wide: the session's number keeps each desktop session to itself.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const QString user = qEnvironmentVariable("USERNAME", QStringLiteral("user"));
    return QStringLiteral("nimbrelvpn-%1-session%2").arg(user).arg(session);
#else
    // The user's private runtime folder ($XDG_RUNTIME_DIR, else Qt's own private stand-in under the
    // temp folder): nobody else can listen there. Empty when neither is private.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/nimbrelvpn.socket");
#endif
}

bool SingleInstance::claim() {
    if (m_key.isEmpty()) {
        // Better two clients than none: nothing that another user could take over decides it.
        logLine(QStringLiteral("no private runtime folder: this start does not check for a running client"));
        return true;
    }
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
