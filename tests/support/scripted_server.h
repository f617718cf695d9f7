#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>

class QTcpSocket;

// A loopback HTTP server that answers each path as a test scripts it: any status, raw bodies,
// delays, or no answer at all. It records every request it received.
class ScriptedServer : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json; charset=utf-8";
        int delayMs = 0;
        // Accept the request and never answer.
        bool hang = false;
        // Close the connection without an answer.
        bool closeWithoutReply = false;
        // With closeWithoutReply: an orderly close (FIN) instead of a reset.
        bool closeGracefully = false;
        // Further response headers, e.g. {"Location", "/elsewhere"}.
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    struct Request {
        QByteArray method;
        QByteArray path;                      // without the query
        QByteArray query;                     // without '?'
        QByteArray target;                    // path and query exactly as sent
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    explicit ScriptedServer(QObject* parent = nullptr);
    ~ScriptedServer() override;

    [[nodiscard]] bool listen();
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:PORT"
    [[nodiscard]] QString baseUrl() const;

    void setReply(const QByteArray& path, const Reply& reply);
    void setJson(const QByteArray& path, const QByteArray& body, int status = 200);
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requestsTo(const QByteArray& path) const;

signals:
    void requestReceived(const QByteArray& path);

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
