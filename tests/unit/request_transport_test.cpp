/*
 * Tests how HttpManager and the server probe carry a request: each is sent once, bounded in size
 * and time, and a failure reaches the caller as a short Chinese text while the details go to the
 * log. RawServer answers with scripted bytes and can stream one piece without end, ScriptedServer
 * answers by path, and HangingListener gives an address that never finishes connecting.
 * startRequest issues one request of a named kind and reports the texts shown, and pathOf maps the
 * same kind to the path the server sees. Before each test, init restores the settings and stores a
 * token.
 */
#include "backend/account_server.h"
#include "backend/http_exchange.h"
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "backend/server_discovery.h"
#include "shell/app_services.h"
#include "support/hanging_listener.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/scripted_server.h"

#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Upper bound on every wait; tests normally finish far sooner, and the bound only stops a hung
// one.
constexpr int kWaitMs = 20000;
// Reply size limit the tests set on the client, 65536 bytes, small enough for an endless stream to
// cross quickly.
constexpr qint64 kLimit = 64 * 1024;
// What a streaming server sends at most before it gives up on a client that keeps reading.
constexpr qint64 kStreamBudget = 64 * 1024 * 1024;

// A loopback server that answers every request with raw bytes: a head, a body, and then, if
// scripted, an endless stream of one piece, as a hostile server or anything on the path could.
class RawServer : public QObject {
public:
    // answer is written as soon as the request head is complete; piece, intervalMs and close
    // choose what happens after it.
    struct Script {
        QByteArray answer;
        // Sent again and again after the answer until the client goes or the budget is spent.
        QByteArray piece;
        // Gap between streamed pieces; 0 lets the timer fire on every pass of the event loop.
        int intervalMs = 0;
        // After the answer (without a stream): close the connection.
        bool close = false;
    };

    RawServer() {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Parenting ties each socket's lifetime to the server; the disconnected handler
                // still counts the socket and deletes it early.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    // clientsGone counts disconnects, so tests can wait for the client to drop the
                    // connection.
                    ++m_clientsGone;
                    socket->deleteLater();
                });
            }
        });
    }
    // Port 0 lets the system pick a free port, which baseUrl reads back afterwards.
    [[nodiscard]] bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    void setScript(const Script& script) { m_script = script; }
    [[nodiscard]] int requests() const { return m_requests; }
    [[nodiscard]] int clientsGone() const { return m_clientsGone; }

private:
    void onReadyRead(QTcpSocket* socket) {
        // After the answer, further input is read and thrown away so the socket buffer never
        // fills; only the first request on a connection is answered.
        if (m_answered.contains(socket)) {
            socket->readAll();
            return;
        }
        // Bytes are collected per socket until the blank line ending the head arrives; a request
        // body is never waited for.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        m_answered.insert(socket);
        ++m_requests;
        socket->write(m_script.answer);
        if (!m_script.piece.isEmpty()) {
            // The timer is a child of the socket, so it is deleted with the socket.
            auto* timer = new QTimer(socket);
            timer->setInterval(m_script.intervalMs);
            // Shared count of bytes streamed so far, kept by the lambda across ticks.
            auto sent = std::make_shared<qint64>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, piece = m_script.piece] {
                // Stops once past the 64 MiB budget or when the client has left, so a client that
                // keeps reading cannot keep the server streaming.
                if (*sent > kStreamBudget || socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                // Skips a tick while more than 1 MiB is still unwritten, so a slow reader does not
                // make the server's buffer grow without end.
                if (socket->bytesToWrite() > 1024 * 1024)
                    return;
                socket->write(piece);
                *sent += piece.size();
            });
            timer->start();
        } else if (m_script.close) {
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Script m_script;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_answered;
    int m_requests = 0;
    int m_clientsGone = 0;
};

// Encodes body as chunked transfer with hex sizes, a chunk extension and a trailer; 1000 bytes in
// pieces of 400 give sizes 190, 190 and c8, then the 0 terminator.
QByteArray chunked(const QByteArray& body, int pieceSize) {
    QByteArray text;
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const QByteArray piece = body.mid(at, pieceSize);
        text += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
    }
    return text + "0\r\nX-Trailer: t\r\n\r\n";
}

// An envelope of exactly size bytes.
QByteArray envelopeOfSize(qint64 size) {
    // The frame is 34 bytes and the padding goes between the quotes of statusText at size()-2, so
    // the result stays valid JSON; 65536 bytes means 65502 p's. size must be at least 34.
    const QByteArray frame = R"({"statusCode":200,"statusText":""})";
    QByteArray text = frame;
    text.insert(text.size() - 2, QByteArray(size - frame.size(), 'p'));
    return text;
}

// Listens on a free port and frees it again when probe goes out of scope, leaving a port that is
// most likely refused; 0 if listening fails.
quint16 closedPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Starts one request of the given kind; done gets the text the user would be shown ("" on success).
void startRequest(HttpManager& manager, const QString& kind, std::function<void(const QStringList&)> done) {
    // A get carries a query value that must never reach the log, and its failure callback collects
    // every failure text.
    if (kind == QLatin1String("get")) {
        auto texts = std::make_shared<QStringList>();
        manager.get(
            nullptr, "/once", {{"secret", "query-value-7719"}},
            [texts, done](const QJsonObject&) { done(*texts); },
            [texts, done](const std::optional<QJsonObject>& failure) {
                // A failure without an object shows as <null>, so a missing envelope still shows
                // up in the comparison.
                texts->append(failure ? failure->value("statusText").toString() : QStringLiteral("<null>"));
                // A time-out reports twice; the second report is the last.
                if (texts->size() == 2 || texts->first() != QLatin1String("请求超时"))
                    done(*texts);
            });
        return;
    }
    // Account calls report their error, else the message with a prefix, else nothing; an empty
    // list means success.
    AccountCallback account = [done](const AccountResult& result) {
        done(result.error     ? QStringList{*result.error}
             : result.message ? QStringList{QStringLiteral("message:") + *result.message}
                              : QStringList{});
    };
    if (kind == QLatin1String("login"))
        manager.login(nullptr, "user@qq.com", "pass-word-1", account);
    else if (kind == QLatin1String("register"))
        manager.registerUser(nullptr, "user@qq.com", "pass-word-1", "device", "123456", account);
    else if (kind == QLatin1String("sentMail"))
        manager.sentMail(nullptr, "user@qq.com", account);
    else
        manager.recoverPassword(nullptr, "user@qq.com", "device", account);
}

// Maps a kind to the path the server sees under /ssr: the probe uses the version path, and account
// kinds become the last part of the path.
QByteArray pathOf(const QString& kind) {
    if (kind == QLatin1String("get"))
        return "/ssr/once";
    if (kind == QLatin1String("probe"))
        return "/ssr/app/version";
    return "/ssr/ssr-user/" + kind.toUtf8();
}

// Texts expected by several tests: a dropped connection, a reply over the size limit, and a
// request past its overall deadline.
const QString kDropped = QStringLiteral("与服务器的连接已断开，请稍后重试");
const QString kTooLarge = QStringLiteral("服务器返回的数据过大，请求已中止");
const QString kDeadline = QStringLiteral("服务器响应时间过长，请求已中止");
} // namespace

// How a request travels: once, within its limits, and what the user is told when it fails.
class RequestTransportTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_configHome;

private slots:
    void initTestCase() {
        QVERIFY(m_configHome.isValid());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
    }

    void init() {
        // Settings go back to their defaults so limits changed by one test do not carry over, and
        // a token is stored that failureTexts checks never reaches the log.
        AppServices::resetSettings();
        PreferenceStore::write(preference_key::token, "token-secret-4410");
    }

    // The server reads the request and closes without a word: the request is not sent again (a
    // second mail, a second reset, a second sign-up) and ends with its failure.
    void droppedRequestLeavesOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("graceful");
        // Each kind runs twice, once with an abrupt reset and once with a graceful close.
        for (const char* kind : {"get", "login", "register", "sentMail", "recoverPassword", "probe"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, reset").arg(kind))) << QString(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, close").arg(kind))) << QString(kind) << true;
        }
    }

    void droppedRequestLeavesOnce() {
        QFETCH(QString, kind);
        QFETCH(bool, graceful);
        ScriptedServer server;
        QVERIFY(server.listen());
        ScriptedServer::Reply reply;
        // The server reads the request and closes without answering; closeGracefully chooses
        // between a close and a reset.
        reply.closeWithoutReply = true;
        reply.closeGracefully = graceful;
        server.setReply(pathOf(kind), reply);
        LogCapture log;

        // The probe reports only through the log and the found flag, so it is checked there
        // instead of through startRequest.
        if (kind == "probe") {
            bool done = false;
            discovery::probeCandidate(server.baseUrl(), [&done] { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
            QVERIFY(!AppServices::accountServer().found);
            QVERIFY2(log.contains("Exception on connecting to " + server.baseUrl() + ": " + kDropped),
                     qPrintable(log.lines().join('\n')));
        } else {
            AppServices::accountServer().baseUrl = server.baseUrl() + "/ssr";
            HttpManager manager;
            std::optional<QStringList> shown;
            startRequest(manager, kind, [&shown](const QStringList& texts) { shown = texts; });
            QVERIFY(QTest::qWaitFor([&] { return shown.has_value(); }, kWaitMs));
            QCOMPARE(*shown, QStringList{kDropped});
        }
        // Anything sent again would have arrived before the failure was reported; a moment more
        // for good measure.
        QTest::qWait(100);
        // Exactly one arrival means the client did not send the request again after the drop.
        QCOMPARE(server.requestsTo(pathOf(kind)).size(), 1);
    }

    // Answers without bound, and answers at the edge of what is allowed.
    void replyLimits_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QStringList>("expected"); // empty: success

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray filler(16 * 1024, 'x');
        // The announced length alone is far over the limit, while the body keeps streaming behind
        // it.
        QTest::newRow("announced length over the limit") << ok + "Content-Length: 100000000\r\n\r\n"
                                                         << filler << 0 << QStringList{kTooLarge};
        QTest::newRow("endless body without a length") << ok + "\r\n"
                                                       << filler << 0 << QStringList{kTooLarge};
        QTest::newRow("endless chunks") << ok + "Transfer-Encoding: chunked\r\n\r\n"
                                        << QByteArray("4000\r\n") + filler + "\r\n"
                                        << 0 << QStringList{kTooLarge};
        // A head that never ends: header lines keep coming, so the head itself must be bounded
        // too.
        QTest::newRow("endless head") << ok << QByteArray("X-Filler: ") + filler + "\r\n"
                                      << 0 << QStringList{kTooLarge};
        // Each byte comes well within the receive time-out, so only the deadline ends it.
        QTest::newRow("trickle past the deadline")
            << ok + "\r\n"
            << QByteArray("x") << 50 << QStringList{"请求超时", kDeadline};
        // Both exact-limit rows expect success and the row one byte larger expects failure, so the
        // limit counts body bytes, not the chunk framing around them.
        const QByteArray atLimit = envelopeOfSize(kLimit);
        QTest::newRow("answer of exactly the limit")
            << ok + "Content-Length: " + QByteArray::number(kLimit) + "\r\n\r\n" + atLimit << QByteArray()
            << 0 << QStringList{};
        QTest::newRow("chunked answer of exactly the limit")
            << ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(atLimit, 1000) << QByteArray() << 0
            << QStringList{};
        QTest::newRow("chunked answer one byte over the limit")
            << ok + "Transfer-Encoding: chunked\r\n\r\n" + chunked(envelopeOfSize(kLimit + 1), 1000)
            << QByteArray() << 0 << QStringList{kTooLarge};
    }

    void replyLimits() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, piece);
        QFETCH(int, intervalMs);
        QFETCH(QStringList, expected);
        RawServer server;
        QVERIFY(server.listen());
        server.setScript({answer, piece, intervalMs, false});
        AppServices::accountServer().baseUrl = server.baseUrl() + "/ssr";
        HttpManager manager;
        // The defaults are checked before being narrowed: 4 MiB per reply and a 60 s deadline.
        QCOMPARE(manager.maxReplyBytes(), qint64(4 * 1024 * 1024));
        QCOMPARE(manager.deadlineMs(), 60000);
        manager.setMaxReplyBytes(kLimit);
        // With a 5 s receive time-out and a 1 s deadline, the trickle row can end only at the
        // deadline.
        manager.setReceiveTimeoutMs(5000);
        manager.setDeadlineMs(1000);

        std::optional<QStringList> shown;
        startRequest(manager, "get", [&shown](const QStringList& texts) { shown = texts; });
        QVERIFY(QTest::qWaitFor([&] { return shown.has_value(); }, kWaitMs));
        QCOMPARE(*shown, expected);
        // One request means nothing was sent again after the size or deadline failure.
        QCOMPARE(server.requests(), 1);
        // The client stopped reading and went away; the server did not have to give up.
        if (!piece.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return server.clientsGone() == 1; }, kWaitMs));
    }

    // The probe and the account requests are bounded the same way.
    void otherRequestsAreBounded_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("probe") << "probe";
        QTest::newRow("login") << "login";
    }

    void otherRequestsAreBounded() {
        QFETCH(QString, kind);
        RawServer endless;
        QVERIFY(endless.listen());
        // Streams 64 KiB pieces with no length, so the second piece at the latest crosses the 64
        // KiB limit.
        endless.setScript({"HTTP/1.1 200 OK\r\n\r\n", QByteArray(64 * 1024, 'x'), 0, false});
        LogCapture log;
        if (kind == "probe") {
            // Probe limits live on the shared account server, so the default is saved before
            // narrowing and written back after the probe.
            const qint64 defaultLimit = AppServices::accountServer().probeLimits.maxReplyBytes;
            QCOMPARE(defaultLimit, qint64(4 * 1024 * 1024));
            QCOMPARE(AppServices::accountServer().probeLimits.deadlineMs, 10000);
            AppServices::accountServer().probeLimits.maxReplyBytes = kLimit;
            bool done = false;
            discovery::probeCandidate(endless.baseUrl(), [&done] { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
            AppServices::accountServer().probeLimits.maxReplyBytes = defaultLimit;
            QVERIFY(!AppServices::accountServer().found);
            QVERIFY2(log.contains("Exception on connecting to " + endless.baseUrl() + ": " + kTooLarge),
                     qPrintable(log.lines().join('\n')));
        } else {
            AppServices::accountServer().baseUrl = endless.baseUrl() + "/ssr";
            HttpManager manager;
            manager.setMaxReplyBytes(kLimit);
            std::optional<QStringList> shown;
            startRequest(manager, kind, [&shown](const QStringList& texts) { shown = texts; });
            QVERIFY(QTest::qWaitFor([&] { return shown.has_value(); }, kWaitMs));
            QCOMPARE(*shown, QStringList{kTooLarge});
        }
        // Both kinds must close the connection after giving up, so the server sees its one client
        // leave.
        QVERIFY(QTest::qWaitFor([&] { return endless.clientsGone() == 1; }, kWaitMs));
    }

    // What the user reads for each kind of failure: Chinese, without the address. The details
    // are in the log, without the token or the query's values.
    void failureTexts_data() {
        // address picks the target: the RawServer, a closed port, or a listener that never
        // finishes connecting.
        QTest::addColumn<QString>("address"); // "raw", "refused", "hang-connect"
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("logDetail");

        const QByteArray none;
        QTest::newRow("refused") << "refused" << none << false << QStringList{"服务器拒绝连接，请稍后重试"}
                                 << "Connection refused";
        // Time-outs report twice, first the general time-out text and then the specific one.
        QTest::newRow("connect time-out") << "hang-connect" << none << false
                                          << QStringList{"请求超时", "连接服务器超时"} << "connect time-out";
        QTest::newRow("receive time-out")
            << "raw" << none << false << QStringList{"请求超时", "等待服务器响应超时"} << "receive time-out";
        QTest::newRow("HTTP 404") << "raw"
                                  << QByteArray(
                                         "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")
                                  << false << QStringList{"服务器返回错误（HTTP 404）"}
                                  << "HTTP 404 from 127.0.0.1:";
        QTest::newRow("HTTP 502") << "raw" << QByteArray("HTTP/1.0 502 Bad Gateway\r\n\r\n") << true
                                  << QStringList{"服务器返回错误（HTTP 502）"} << "HTTP 502 from 127.0.0.1:";
        // Content-Length promises 100 bytes but fewer arrive before the close, so the reply counts
        // as dropped.
        QTest::newRow("dropped in the middle of the body")
            << "raw" << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"statusCode\"") << true
            << QStringList{kDropped} << "connection closed before the answer was complete";
        QTest::newRow("not HTTP") << "raw" << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n") << true
                                  << QStringList{"服务器返回的数据无法识别"} << "no HTTP/1.x status line";
        // Two conflicting lengths make the reply unreadable rather than letting either length be
        // picked.
        QTest::newRow("two different lengths")
            << "raw" << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
            << true << QStringList{"服务器返回的数据无法识别"} << "bad Content-Length";
    }

    void failureTexts() {
        QFETCH(QString, address);
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(QStringList, expected);
        QFETCH(QString, logDetail);
        RawServer server;
        QVERIFY(server.listen());
        server.setScript({answer, {}, 0, close});
        std::unique_ptr<HangingListener> hanging;
        if (address == "refused") {
            AppServices::accountServer().baseUrl =
                QStringLiteral("http://127.0.0.1:%1/ssr").arg(closedPort());
        } else if (address == "hang-connect") {
            hanging = std::make_unique<HangingListener>();
            QVERIFY(hanging->isReady());
            AppServices::accountServer().baseUrl = hanging->baseUrl() + "/ssr";
        } else {
            AppServices::accountServer().baseUrl = server.baseUrl() + "/ssr";
        }
        HttpManager manager;
        // The 300 ms time-outs apply only to the row that waits on them, so other rows do not time
        // out first.
        manager.setConnectTimeoutMs(address == "hang-connect" ? 300 : 5000);
        // The receive row is the raw address with an empty answer, so the server stays silent
        // after reading the request.
        manager.setReceiveTimeoutMs(answer.isEmpty() && address == "raw" ? 300 : 5000);
        LogCapture log;
        std::optional<QStringList> shown;
        startRequest(manager, "get", [&shown](const QStringList& texts) { shown = texts; });
        QVERIFY(QTest::qWaitFor([&] { return shown.has_value(); }, kWaitMs));
        QCOMPARE(*shown, expected);
        // Shown texts must not reveal the address, the scheme or the path.
        for (const QString& text : *shown) {
            QVERIFY2(!text.contains("127.0.0.1") && !text.contains("http:") && !text.contains("/ssr"),
                     qPrintable(text));
        }
        QVERIFY2(log.contains(logDetail), qPrintable(log.lines().join('\n')));
        // No log line may hold the query value or the stored token.
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains("query-value-7719"), qPrintable(line));
            QVERIFY2(!line.contains("token-secret-4410"), qPrintable(line));
        }
    }

    void failureTextOfEveryKind() {
        // Kinds a loopback test can not bring about, and the rest, all told in words of their own.
        QSet<QString> texts;
        // Covers every failure kind except None; ten distinct texts means no two kinds share
        // wording.
        for (HttpFailure failure :
             {HttpFailure::InvalidAddress, HttpFailure::HostNotFound, HttpFailure::Refused,
              HttpFailure::ConnectTimeout, HttpFailure::ReceiveTimeout, HttpFailure::Deadline,
              HttpFailure::Dropped, HttpFailure::TooLarge, HttpFailure::Malformed, HttpFailure::Network}) {
            const QString text = requestFailureText(failure);
            QVERIFY(!text.isEmpty());
            texts.insert(text);
        }
        QCOMPARE(texts.size(), 10);
        QCOMPARE(requestFailureText(HttpFailure::HostNotFound), QString("找不到服务器，请检查网络"));
        // With no transport failure, the HTTP status alone picks the text.
        QCOMPARE(requestFailureText(HttpFailure::None, 503), QString("服务器返回错误（HTTP 503）"));
    }

    // Header values are sent as one line each, whatever they hold.
    void headerValuesCanNotAddHeaders() {
        ScriptedServer server;
        QVERIFY(server.listen());
        server.setJson("/ssr/h", R"({"statusCode":200})");
        AppServices::accountServer().baseUrl = server.baseUrl() + "/ssr";
        // A token holding CR LF must not start a new header; the server is expected to see one
        // token header with the line breaks removed.
        PreferenceStore::write(preference_key::token, "abc\r\nX-Injected: 1");
        HttpManager manager;
        bool done = false;
        manager.get(nullptr, "/h", {}, [&](const QJsonObject&) { done = true; }, {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kWaitMs));
        const ScriptedServer::Request request = server.requestsTo("/ssr/h").last();
        QVERIFY(!request.headers.contains("x-injected"));
        QCOMPARE(request.headers.value("token"), QByteArray("abcX-Injected: 1"));
        QCOMPARE(request.headers.value("connection"), QByteArray("close"));
        QCOMPARE(request.headers.value("host"), server.baseUrl().mid(7).toUtf8());
    }
};

QTEST_GUILESS_MAIN(RequestTransportTest)
#include "request_transport_test.moc"
