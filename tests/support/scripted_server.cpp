/*
 * Implements the scripted loopback HTTP server: data from accepted sockets is buffered per
 * connection until a full request (headers plus a Content-Length body) has arrived, then the
 * request is parsed and recorded, and the reply scripted for its path, or a 404, is written back
 * before the connection is closed.
 */
#include "support/scripted_server.h"

#include <QTcpSocket>
#include <QTimer>

ScriptedServer::ScriptedServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection in one signal; the server parents each socket, so it is
        // deleted with the server if it never disconnects.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Dropping the buffer on disconnect keeps m_buffers from holding pointers to
                // deleted sockets.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

ScriptedServer::~ScriptedServer() = default;

bool ScriptedServer::listen() {
    // Port 0 lets the system pick a free port; port() reads it back after listen succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 ScriptedServer::port() const {
    return m_server.serverPort();
}

QString ScriptedServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void ScriptedServer::setReply(const QByteArray& path, const Reply& reply) {
    m_replies.insert(path, reply);
}

void ScriptedServer::setJson(const QByteArray& path, const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    setReply(path, reply);
}

QList<ScriptedServer::Request> ScriptedServer::requestsTo(const QByteArray& path) const {
    QList<Request> matching;
    for (const Request& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void ScriptedServer::onReadyRead(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Requests may arrive in pieces, so nothing is parsed until the blank line ending the headers
    // is in the buffer.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    request.target = target;
    const qsizetype question = target.indexOf('?');
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing or non-numeric Content-Length gives 0. Example: headers ending at offset 100 with
    // Content-Length 20 need 124 buffered bytes, the extra 4 being the CR LF CR LF.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // The request is recorded and signalled before the reply is chosen, so hanging and
    // closed-without-reply requests still appear in requests().
    buffer.clear();
    m_requests.append(request);
    emit requestReceived(request.path);

    Reply reply;
    if (m_replies.contains(request.path)) {
        reply = m_replies.value(request.path);
    } else {
        reply.status = 404;
        reply.body = "not found";
        reply.contentType = "text/plain";
    }
    if (reply.hang)
        return;
    if (reply.delayMs > 0) {
        // The socket is the timer's context, so a delayed reply is dropped if the socket is gone
        // first.
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { answer(socket, reply); });
        return;
    }
    answer(socket, reply);
}

void ScriptedServer::answer(QTcpSocket* socket, const Reply& reply) {
    if (reply.closeWithoutReply) {
        if (reply.closeGracefully)
            socket->disconnectFromHost();
        else
            socket->abort();
        return;
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    // Content-Length and Connection: close let the client read the whole body and expect the close
    // that follows.
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    socket->write(response);
    socket->disconnectFromHost();
}
