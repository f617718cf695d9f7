/*
 * Runs one HTTP/1.1 request over a plain TCP socket and parses the answer by hand. start creates
 * an exchange that deletes itself, and begin checks the address and connects. From then on the
 * socket's signals drive a phase machine: Connecting, Sending, Head, Body, Ended. feed hands
 * received bytes to parseHead, then to parseBody or parseChunks. Three single-shot timers bound
 * connecting and sending, each silence while the answer is awaited, and the whole exchange. Both
 * succeed and fail go through finish, which stops the timers, aborts the socket and calls done
 * later from the event loop.
 */
#include "backend/http_exchange.h"

namespace {
// A head larger than this is no answer of an account server.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
// A chunk-size line is a few hex digits; a long one is garbage.
constexpr qint64 kMaxChunkLineBytes = 1024;
// What the socket may hold before it is read; the exchange reads as it arrives.
constexpr qint64 kSocketBufferBytes = 256 * 1024;

// CR, LF and NUL in a header would end it early and let the rest pose as headers of their own.
QByteArray headerSafe(QByteArray text) {
    // The bytes are removed rather than the request refused, so a value "a\r\nX: y" goes out as
    // "aX: y".
    text.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\0', QByteArray());
    return text;
}

QByteArray hostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal must be bracketed in Host: the host ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(80);
    if (port != 80)
        host += ':' + QByteArray::number(port);
    return host;
}

QByteArray requestText(const HttpRequestData& request) {
    QByteArray target = request.url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (request.url.hasQuery())
        target += '?' + request.url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray text = headerSafe(request.method) + ' ' + headerSafe(target) + " HTTP/1.1\r\n";
    text += "Host: " + hostHeader(request.url) + "\r\n";
    for (const auto& [name, value] : request.headers)
        text += headerSafe(name) + ": " + headerSafe(value) + "\r\n";
    // A body always gets a length, and POST and PUT get one even when empty ("Content-Length: 0"),
    // so the server knows where the request ends.
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT")
        text += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    // One request per connection: nothing is left over that could be sent again.
    text += "Connection: close\r\n\r\n";
    // The body follows the blank line unchanged.
    return text + request.body;
}

// The address as the log may show it: host, port and path, never the query.
QString where(const QUrl& url) {
    return url.host() + QLatin1Char(':') + QString::number(url.port(80)) + url.path();
}

bool parseDecimal(const QByteArray& text, qint64& value) {
    // At most 18 digits keeps the value inside qint64, whose maximum has 19 digits. Only ASCII
    // digits pass, so a sign, a space or a hex prefix is refused.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    value = text.toLongLong();
    return true;
}
} // namespace

void HttpExchange::start(HttpRequestData request, const HttpLimits& limits, QObject* parent, Done done) {
    // The exchange is not returned to the caller: finish schedules its own deleteLater, and parent
    // only limits how long it can live.
    auto* exchange = new HttpExchange(std::move(request), limits, parent, std::move(done));
    exchange->begin();
}

HttpExchange::HttpExchange(HttpRequestData request, const HttpLimits& limits, QObject* parent, Done done)
    : QObject(parent), m_request(std::move(request)), m_limits(limits), m_done(std::move(done)) {
    // Single-shot, so start() on a running timer restarts its interval rather than adding a second
    // shot.
    for (QTimer* timer : {&m_connectTimer, &m_receiveTimer, &m_deadlineTimer})
        timer->setSingleShot(true);
    m_connectTimer.setInterval(m_limits.connectTimeoutMs);
    m_receiveTimer.setInterval(m_limits.receiveTimeoutMs);
    m_deadlineTimer.setInterval(m_limits.deadlineMs);
    // Each timer ends the exchange with its own failure kind; a timeout after the end changes
    // nothing because finish ignores every call once the phase is Ended.
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] { fail(HttpFailure::ConnectTimeout, QStringLiteral("connect time-out")); });
    connect(&m_receiveTimer, &QTimer::timeout, this,
            [this] { fail(HttpFailure::ReceiveTimeout, QStringLiteral("receive time-out")); });
    connect(&m_deadlineTimer, &QTimer::timeout, this,
            [this] { fail(HttpFailure::Deadline, QStringLiteral("deadline passed")); });
    // Limits what the socket buffers unread between reads to 256 KiB.
    m_socket.setReadBufferSize(kSocketBufferBytes);
    connect(&m_socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &HttpExchange::onBytesWritten);
    connect(&m_socket, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &HttpExchange::onSocketError);
}

void HttpExchange::begin() {
    const QUrl& url = m_request.url;
    // Only plain http with a host is accepted; an https address fails here, as the socket does no
    // TLS.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        fail(HttpFailure::InvalidAddress, QStringLiteral("not an http address"));
        return;
    }
    // The connect timer covers both connecting and writing the request, and it is stopped only
    // once all bytes are written. The deadline runs from here to the end.
    m_connectTimer.start();
    m_deadlineTimer.start();
    m_socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
}

void HttpExchange::onConnected() {
    // Late or repeated connected signals are ignored once sending has begun.
    if (m_phase != Phase::Connecting)
        return;
    m_phase = Phase::Sending;
    const QByteArray text = requestText(m_request);
    // m_unwritten counts down in onBytesWritten; Head is entered only when it reaches zero.
    m_unwritten = text.size();
    m_socket.write(text);
}

void HttpExchange::onBytesWritten(qint64 bytes) {
    if (m_phase != Phase::Sending)
        return;
    // A 300-byte request written as 200 and then 100 leaves 100, then 0, and only then switches to
    // Head.
    m_unwritten -= bytes;
    if (m_unwritten > 0)
        return;
    // On the wire: from now on the server's silence counts.
    m_phase = Phase::Head;
    m_connectTimer.stop();
    m_receiveTimer.start();
}

void HttpExchange::onReadyRead() {
    if (m_phase == Phase::Ended)
        return;
    // Every arrival restarts the receive timer, so it measures silence rather than total time; the
    // deadline timer bounds the total.
    m_receiveTimer.start();
    while (m_phase != Phase::Ended && m_socket.bytesAvailable() > 0) {
        // Reads at most 256 KiB at a time. feed returns false once the exchange has ended, and any
        // bytes still in the socket are left for abort to discard.
        if (!feed(m_socket.read(kSocketBufferBytes)))
            return;
    }
}

void HttpExchange::onClosed() {
    if (m_phase == Phase::Ended)
        return;
    // What arrived just before the close still counts.
    if (m_socket.bytesAvailable() > 0 && !feed(m_socket.readAll()))
        return;
    // Only a body with neither Content-Length nor chunked encoding is ended by the close. A close
    // during the head, before the announced length, or before the last chunk is Dropped.
    if (m_phase == Phase::Body && !m_chunked && m_contentLength < 0) {
        // Without a length the close ends the body.
        succeed();
        return;
    }
    fail(HttpFailure::Dropped, QStringLiteral("connection closed before the answer was complete"));
}

void HttpExchange::onSocketError(QAbstractSocket::SocketError error) {
    if (m_phase == Phase::Ended)
        return;
    const QString detail = m_socket.errorString();
    switch (error) {
    // A close by the server goes the same way as the disconnected signal, so a body delimited by
    // the close still succeeds.
    case QAbstractSocket::RemoteHostClosedError:
        onClosed();
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(HttpFailure::HostNotFound, detail);
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(HttpFailure::Refused, detail);
        return;
    default:
        // A connection that breaks while the request or the answer is under way.
        fail(m_phase == Phase::Connecting ? HttpFailure::Network : HttpFailure::Dropped, detail);
        return;
    }
}

bool HttpExchange::feed(const QByteArray& data) {
    // Bytes collect in m_input until a parser consumes them, so a head or chunk line split over
    // reads is joined here.
    m_input += data;
    if (m_phase == Phase::Connecting || m_phase == Phase::Sending) {
        // An answer before the request was fully written (e.g. a refusal) is still the answer.
        m_connectTimer.stop();
        m_phase = Phase::Head;
        m_receiveTimer.start();
    }
    if (m_phase == Phase::Head && !parseHead())
        return false;
    if (m_phase == Phase::Body)
        return parseBody();
    // Reached with the head still incomplete: true asks for more input.
    return m_phase != Phase::Ended;
}

bool HttpExchange::parseHead() {
    for (;;) {
        // The head ends at the first blank line; until it arrives, the bytes wait in m_input, up
        // to 64 KiB.
        const qsizetype end = m_input.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_input.size() > kMaxHeadBytes) {
                fail(HttpFailure::TooLarge, QStringLiteral("answer head over %1 bytes").arg(kMaxHeadBytes));
                return false;
            }
            return true;
        }
        // Split on LF only; the CR left at the end of each line is removed by trimmed() below.
        const QList<QByteArray> lines = m_input.left(end).split('\n');
        // The head and its blank line are consumed; what stays is body bytes or, after a 1xx
        // answer, the next head.
        m_input.remove(0, end + 4);
        // "HTTP/1.1 200 OK"
        const QByteArray statusLine = lines.first().trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        qint64 status = 0;
        // "HTTP/1.1 200 OK" splits into ["HTTP/1.1","200","OK"]: the version starts with HTTP/1.,
        // and the code has exactly three digits and is at least 100. "HTTP/2 200" or "HTTP/1.1 20"
        // fail as Malformed.
        if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3 ||
            !parseDecimal(parts[1], status) || status < 100) {
            fail(HttpFailure::Malformed, QStringLiteral("no HTTP/1.x status line"));
            return false;
        }
        // 101 would hand the connection over to another protocol, which this parser cannot follow;
        // any other 1xx is skipped, and the loop looks for the next head in the input that
        // remains.
        if (status < 200) {
            if (status == 101) {
                fail(HttpFailure::Malformed, QStringLiteral("unexpected protocol switch"));
                return false;
            }
            // An interim answer (100 Continue); the real one follows.
            continue;
        }
        m_status = static_cast<int>(status);
        // A line without a colon, or starting with one, is skipped; names are compared in lower
        // case.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                // The last Transfer-Encoding line decides, and only its ending is checked, so
                // "gzip, chunked" counts as chunked.
                m_chunked = value.toLower().endsWith("chunked");
            } else if (name == "content-length") {
                qint64 length = 0;
                // Repeated Content-Length lines must agree: 10 and 10 pass, 10 and 12 fail as
                // Malformed.
                if (!parseDecimal(value, length) || (m_contentLength >= 0 && m_contentLength != length)) {
                    fail(HttpFailure::Malformed, QStringLiteral("bad Content-Length"));
                    return false;
                }
                m_contentLength = length;
            }
        }
        // Chunked framing overrides any Content-Length, so the length cap below is checked per
        // chunk instead.
        if (m_chunked)
            m_contentLength = -1;
        // 204 and 304 carry no body, so the exchange succeeds at the end of the head with an empty
        // body; false stops further feeding.
        if (m_status == 204 || m_status == 304) {
            succeed();
            return false;
        }
        // An announced length over the cap fails before any body is read. An unknown length (-1)
        // passes here and is checked as the body grows.
        if (m_contentLength > m_limits.maxReplyBytes) {
            fail(HttpFailure::TooLarge, QStringLiteral("announced body of %1 bytes").arg(m_contentLength));
            return false;
        }
        m_phase = Phase::Body;
        return true;
    }
}

bool HttpExchange::parseBody() {
    if (m_chunked)
        return parseChunks();
    if (m_contentLength >= 0) {
        // wanted is what the length still lacks, and bytes beyond it are dropped. With length 10,
        // 4 bytes held and 9 arriving, 6 are kept, 3 are dropped, and the exchange succeeds. A
        // length of 0 succeeds at once, because feed calls parseBody right after the head, even
        // with no input.
        const qint64 wanted = m_contentLength - m_body.size();
        m_body += m_input.left(wanted);
        m_input.clear();
        if (m_body.size() == m_contentLength) {
            succeed();
            return false;
        }
        return true;
    }
    // Without a length, everything up to the close is body; the cap is checked after each append.
    m_body += m_input;
    m_input.clear();
    if (m_body.size() > m_limits.maxReplyBytes) {
        fail(HttpFailure::TooLarge, QStringLiteral("body over %1 bytes").arg(m_limits.maxReplyBytes));
        return false;
    }
    return true;
}

bool HttpExchange::parseChunks() {
    for (;;) {
        switch (m_chunkPhase) {
        case ChunkPhase::Size: {
            const qsizetype end = m_input.indexOf("\r\n");
            if (end < 0) {
                // A size line longer than 1 KiB without CRLF is refused rather than buffered
                // further.
                if (m_input.size() > kMaxChunkLineBytes) {
                    fail(HttpFailure::Malformed, QStringLiteral("bad chunk size"));
                    return false;
                }
                return true;
            }
            QByteArray sizeText = m_input.left(end);
            m_input.remove(0, end + 2);
            // A chunk extension is cut off: "1a;name=v" gives "1a", which is 26 bytes.
            const qsizetype extension = sizeText.indexOf(';');
            if (extension >= 0)
                sizeText.truncate(extension);
            sizeText = sizeText.trimmed();
            // At most 15 hex digits, so the size stays far inside qint64; toLongLong clears ok for
            // text that is not a number in base 16.
            bool ok = !sizeText.isEmpty() && sizeText.size() <= 15;
            const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : 0;
            if (!ok || size < 0) {
                fail(HttpFailure::Malformed, QStringLiteral("bad chunk size"));
                return false;
            }
            // The body so far plus the announced chunk is checked, so an oversized chunk is
            // refused before its bytes arrive.
            if (m_body.size() + size > m_limits.maxReplyBytes) {
                fail(HttpFailure::TooLarge, QStringLiteral("body over %1 bytes").arg(m_limits.maxReplyBytes));
                return false;
            }
            m_chunkLeft = size;
            // Size 0 marks the last chunk; the trailer section follows it.
            m_chunkPhase = size == 0 ? ChunkPhase::Trailer : ChunkPhase::Data;
            break;
        }
        case ChunkPhase::Data: {
            // Takes what is available, up to what the chunk still lacks; a chunk may span many
            // reads.
            const QByteArray part = m_input.left(m_chunkLeft);
            m_body += part;
            m_input.remove(0, part.size());
            m_chunkLeft -= part.size();
            if (m_chunkLeft > 0)
                return true;
            m_chunkPhase = ChunkPhase::DataEnd;
            break;
        }
        case ChunkPhase::DataEnd:
            // Each chunk's data must be followed by CRLF; with fewer than two bytes, the check
            // waits for more.
            if (m_input.size() < 2)
                return true;
            if (!m_input.startsWith("\r\n")) {
                fail(HttpFailure::Malformed, QStringLiteral("chunk not ended by CRLF"));
                return false;
            }
            m_input.remove(0, 2);
            m_chunkPhase = ChunkPhase::Size;
            break;
        case ChunkPhase::Trailer: {
            // Trailer lines are skipped one at a time, each limited to 64 KiB. An empty line (end
            // == 0) ends the message.
            const qsizetype end = m_input.indexOf("\r\n");
            if (end < 0) {
                if (m_input.size() > kMaxHeadBytes) {
                    fail(HttpFailure::TooLarge, QStringLiteral("trailer over %1 bytes").arg(kMaxHeadBytes));
                    return false;
                }
                return true;
            }
            m_input.remove(0, end + 2);
            if (end == 0) {
                succeed();
                return false;
            }
            break;
        }
        }
    }
}

void HttpExchange::succeed() {
    HttpAnswer answer;
    answer.status = m_status;
    // The body is moved out; finish then clears m_body, which is already empty.
    answer.body = std::move(m_body);
    answer.detail = QStringLiteral("HTTP %1 from %2").arg(m_status).arg(where(m_request.url));
    finish(std::move(answer));
}

void HttpExchange::fail(HttpFailure failure, const QString& detail) {
    HttpAnswer answer;
    answer.failure = failure;
    // The detail names where the request went (host, port, path) but never the query or body.
    answer.detail = detail + QStringLiteral(" (") + where(m_request.url) + QLatin1Char(')');
    finish(std::move(answer));
}

void HttpExchange::finish(HttpAnswer answer) {
    // Only the first call counts, so a timer, a socket error or the parser that ends the exchange
    // decides the answer.
    if (m_phase == Phase::Ended)
        return;
    m_phase = Phase::Ended;
    m_connectTimer.stop();
    m_receiveTimer.stop();
    m_deadlineTimer.stop();
    m_input.clear();
    m_body.clear();
    // abort drops the connection at once, so no more socket signals deliver data for this
    // exchange.
    m_socket.abort();
    // Never inside start(), and after the socket's own signal has returned.
    QTimer::singleShot(0, this, [this, answer = std::move(answer)] {
        const Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(answer);
    });
}

QString requestFailureText(HttpFailure failure, int status) {
    // None means the transport worked but the status was outside 2xx, so the status is shown. The
    // final return covers values outside the enum.
    switch (failure) {
    case HttpFailure::None:
        return QStringLiteral("服务器返回错误（HTTP %1）").arg(status);
    case HttpFailure::InvalidAddress:
        return QStringLiteral("服务器地址无效");
    case HttpFailure::HostNotFound:
        return QStringLiteral("找不到服务器，请检查网络");
    case HttpFailure::Refused:
        return QStringLiteral("服务器拒绝连接，请稍后重试");
    case HttpFailure::ConnectTimeout:
        return QStringLiteral("连接服务器超时");
    case HttpFailure::ReceiveTimeout:
        return QStringLiteral("等待服务器响应超时");
    case HttpFailure::Deadline:
        return QStringLiteral("服务器响应时间过长，请求已中止");
    case HttpFailure::Dropped:
        return QStringLiteral("与服务器的连接已断开，请稍后重试");
    case HttpFailure::TooLarge:
        return QStringLiteral("服务器返回的数据过大，请求已中止");
    case HttpFailure::Malformed:
        return QStringLiteral("服务器返回的数据无法识别");
    case HttpFailure::Network:
        return QStringLiteral("网络连接失败，请检查网络");
    }
    return QStringLiteral("请求失败，请稍后重试");
}
