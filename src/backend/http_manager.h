#pragma once

#include "backend/http_exchange.h"
#include "backend/token_header.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

using SuccessCallback = std::function<void(const QJsonObject& envelope)>;
// nullopt: the server answered with the JSON literal null; callers then show nothing.
using FailureCallback = std::function<void(const std::optional<QJsonObject>& failure)>;

// Outcome of login, registerUser, sentMail and recoverPassword.
struct AccountResult {
    // The server's statusText on statusCode 500 (shown as an error).
    std::optional<QString> message;
    // Transport error text (no reply, time-out, HTTP error, bad data).
    std::optional<QString> error;
    [[nodiscard]] bool succeeded() const { return !message && !error; }
};
using AccountCallback = std::function<void(const AccountResult&)>;

// What the reply body of a GET means for its callbacks; decided without the network.
struct ReplyOutcome {
    enum class Kind {
        Unusable,     // onFailure with {"statusCode": "500", "statusText": why}; a log line
        Null,         // onFailure with nothing: the body is the JSON literal null
        Success,      // onSuccess with the envelope
        AuthFailed,   // statusCode 410: onFailure with the envelope
        LoginExpired, // statusCode 440: onFailure with the envelope, then back to the login page
        ServerError,  // statusCode 500: onFailure with the envelope
    };
    Kind kind = Kind::Unusable;
    // The envelope for every kind but Unusable and Null.
    QJsonObject envelope;
};

// The body is the envelope as JSON, or a JSON text holding it.
[[nodiscard]] ReplyOutcome replyOutcome(const QByteArray& body);

// The client of the account server: base URL, time-outs, default headers and the token header,
// the envelope dispatch of every GET and the account POSTs. Callbacks are bound to their context:
// a reply that arrives after the context was destroyed is dropped. A null context binds nothing.
// Requests wait until the secret store has loaded the stored token, so none goes out without it.
// An instance destroyed from one of its own callbacks must be destroyed with deleteLater().
class HttpManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kReceiveTimeoutMs = 13000;
    // The longest a request may take in all, however the server trickles its answer.
    static constexpr int kDeadlineMs = 60000;
    // The largest answer body; a larger one ends the request with its failure.
    static constexpr qint64 kMaxReplyBytes = kMaxAnswerBytes;

    HttpManager();
    ~HttpManager() override;

    // GET baseUrl() + path with params as the query. onSuccess or onFailure runs once, as
    // ReplyOutcome says, except on a time-out: onFailure then runs twice, first with
    // {"statusText": "请求超时"}, then with {"statusCode": "500", "statusText": why} like any other
    // transport error, so a caller that shows each failure shows both.
    void get(QObject* context, const QString& path, const QVariantMap& params, SuccessCallback onSuccess,
             FailureCallback onFailure);

    void login(QObject* context, const QString& email, const QString& passWord, AccountCallback done);
    // "register" is a C++ keyword.
    void registerUser(QObject* context, const QString& email, const QString& passWord,
                      const QString& deviceId, const QString& randomCode, AccountCallback done);
    void sentMail(QObject* context, const QString& email, AccountCallback done);
    void recoverPassword(QObject* context, const QString& email, const QString& deviceId,
                         AccountCallback done);

    // Read for every request: discovery may settle on a server after this manager was made.
    [[nodiscard]] static QString baseUrl();
    [[nodiscard]] int connectTimeoutMs() const { return m_connectTimeoutMs; }
    [[nodiscard]] int receiveTimeoutMs() const { return m_receiveTimeoutMs; }
    // Settable so tests run in milliseconds.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setReceiveTimeoutMs(int ms) { m_receiveTimeoutMs = ms; }
    [[nodiscard]] int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    [[nodiscard]] qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

private:
    // What the HTTP client delivered: a body with a 2xx status, or an error.
    struct Transfer {
        // The text the user is shown.
        std::optional<QString> error;
        bool timedOut = false;
        QByteArray body;
        // What went wrong, for the log.
        QString detail;
    };
    using TransferDone = std::function<void(const Transfer&)>;

    // The page a request belongs to; null when the request was made without one.
    class Binding {
    public:
        explicit Binding(QObject* context) : m_context(context), m_bound(context != nullptr) {}
        [[nodiscard]] bool isGone() const { return m_bound && !m_context; }

    private:
        QPointer<QObject> m_context;
        bool m_bound;
    };

    enum class Account { Login, Register, SentMail, RecoverPassword };

    void sendGet(QObject* context, const QString& path, SuccessCallback onSuccess, const QVariantMap& params,
                 FailureCallback onFailure);
    static void failWith(const FailureCallback& onFailure, const std::optional<QJsonObject>& failure);
    void dispatchEnvelope(const QString& path, const QVariantMap& params, const QByteArray& body,
                          const SuccessCallback& onSuccess, const FailureCallback& onFailure) const;
    void reportTransportError(const QString& path, const Transfer& transfer,
                              const FailureCallback& onFailure) const;

    void postAccount(Account account, QObject* context, const QString& path, const QByteArray& body,
                     AccountCallback done);
    static AccountResult accountResult(Account account, const Transfer& transfer);

    // Sends once the stored token is known; done runs only while binding's context lives.
    void send(const Binding& binding, const QByteArray& method, const QString& path,
              const QVariantMap& params, const QByteArray& body, TransferDone done);
    [[nodiscard]] static Transfer transferOf(const HttpAnswer& answer);
    [[nodiscard]] QString defaultHeadersText() const;

    QList<QPair<QByteArray, QByteArray>> m_defaultHeaders;
    TokenHeader m_interceptor;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_receiveTimeoutMs = kReceiveTimeoutMs;
    int m_deadlineMs = kDeadlineMs;
    qint64 m_maxReplyBytes = kMaxReplyBytes;
};
