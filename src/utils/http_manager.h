#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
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

// The client of the account server: base URL, time-outs, default headers and the token header,
// the envelope dispatch of every GET and the account POSTs. Callbacks are bound to their context:
// a reply that arrives after the context was destroyed is dropped.
class HttpManager : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kReceiveTimeoutMs = 13000;

    // A fresh instance; reads GlobalConfig::api now.
    HttpManager();
    ~HttpManager() override;

    static HttpManager& getInstance();

    void get(QObject* context, const QString& path, const QVariantMap& params, SuccessCallback onSuccess,
             FailureCallback onFailure);

    void login(QObject* context, const QString& email, const QString& passWord, AccountCallback done);
    // "register" is a C++ keyword.
    void registerUser(QObject* context, const QString& email, const QString& passWord,
                      const QString& deviceId, const QString& randomCode, AccountCallback done);
    void sentMail(QObject* context, const QString& email, AccountCallback done);
    void recoverPassword(QObject* context, const QString& email, const QString& deviceId,
                         AccountCallback done);

    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    [[nodiscard]] int connectTimeoutMs() const { return m_connectTimeoutMs; }
    [[nodiscard]] int receiveTimeoutMs() const { return m_receiveTimeoutMs; }
    // Settable so tests run in milliseconds.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    void setReceiveTimeoutMs(int ms) { m_receiveTimeoutMs = ms; }

private:
    void _requstHttp(QObject* context, const QString& path, SuccessCallback onSuccess,
                     const QVariantMap& params, FailureCallback onFailure);

    QNetworkAccessManager m_client;
    QString m_baseUrl;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_receiveTimeoutMs = kReceiveTimeoutMs;
};
