#pragma once

#include "backend/http_limits.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

// Why an exchange ended without a usable answer.
enum class HttpFailure {
    None,
    InvalidAddress, // not an http:// address with a host
    HostNotFound,
    Refused,
    ConnectTimeout, // no connection, or the request not on the wire, in time
    ReceiveTimeout, // the server went silent while the answer was awaited
    Deadline,       // the whole exchange took longer than allowed
    Dropped,        // the connection closed before the answer was complete
    TooLarge,       // the answer is larger than allowed
    Malformed,      // not an HTTP/1.x answer
    Network,        // any other socket error
};

struct HttpRequestData {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct HttpAnswer {
    HttpFailure failure = HttpFailure::None;
    // The HTTP status, when failure is None.
    int status = 0;
    QByteArray body;
    // What happened, for the log: never the query, a header or the body.
    QString detail;
};

// One HTTP/1.1 request on a connection of its own, written exactly once. A connection that breaks
// before the whole answer has arrived ends the exchange (Dropped); nothing is ever sent again, so
// a request that sends a mail or creates something can not run twice. Runs on the calling thread.
class HttpExchange : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const HttpAnswer&)>;

    // Starts the request; done runs once, never before start() has returned. Destroying parent
    // first ends the exchange without calling done.
    static void start(HttpRequestData request, const HttpLimits& limits, QObject* parent, Done done);

private:
    HttpExchange(HttpRequestData request, const HttpLimits& limits, QObject* parent, Done done);

    void begin();
    void onConnected();
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onClosed();
    void onSocketError(QAbstractSocket::SocketError error);
    // false once the exchange has ended
    bool feed(const QByteArray& data);
    bool parseHead();
    bool parseBody();
    bool parseChunks();
    void succeed();
    void fail(HttpFailure failure, const QString& detail);
    void finish(HttpAnswer answer);

    enum class Phase { Connecting, Sending, Head, Body, Ended };
    enum class ChunkPhase { Size, Data, DataEnd, Trailer };

    HttpRequestData m_request;
    HttpLimits m_limits;
    Done m_done;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QTimer m_deadlineTimer;
    Phase m_phase = Phase::Connecting;
    qint64 m_unwritten = 0;
    // Received and not yet parsed.
    QByteArray m_input;
    int m_status = 0;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    ChunkPhase m_chunkPhase = ChunkPhase::Size;
    qint64 m_chunkLeft = 0;
    QByteArray m_body;
};

// What the user is told about a failed request: Simplified Chinese, never an address. status is
// used for an answer outside 200 to 299 (failure None).
[[nodiscard]] QString requestFailureText(HttpFailure failure, int status = 0);
