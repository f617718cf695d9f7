/*
 * Sends the account server's GET and POST requests and turns their answers into callbacks. send
 * builds the URL from the account server's base URL, waits until the secret store has loaded, adds
 * the default and interceptor headers, and runs one HttpExchange. transferOf reduces that
 * exchange's answer to a body or an error text for the user. GET answers go through replyOutcome
 * and dispatchEnvelope, which sort the JSON envelope by statusCode. On 440 they remove the stored
 * token and emit loginExpired. Account POSTs go through accountResult, which stores the token
 * after a successful login or registration.
 */
#include "backend/http_manager.h"

#include "backend/account_server.h"
#include "backend/backend_events.h"
#include "backend/json_text.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "build_settings.h"
#include "platform/secret_store.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace {
const QString kTimeoutText = QStringLiteral("请求超时");
const QString kBadAnswerText = QStringLiteral("服务器返回的数据无法识别");
const QString kUnexplainedFailureText = QStringLiteral("请求失败，请稍后重试");

// The account server tells the client kinds apart by this header. The rule is "android" on
// Android, else "windows" on Windows, else "ios" on iOS, else "macos"; this desktop client
// answers "windows" on every platform it is built for, the Linux development build included.
QString operatingSystemName() {
    return QStringLiteral("windows");
}

// Envelope is a JSON object, Null is the literal null (also inside a string), and Unusable is
// everything else.
enum class BodyKind { Envelope, Null, Unusable };

struct DecodedBody {
    BodyKind kind = BodyKind::Unusable;
    QJsonObject envelope;
};

// The body is the envelope as JSON, or a JSON text holding it; the JSON literal null is kept
// apart from every unusable body.
DecodedBody decodeBody(const QByteArray& body) {
    // JSON never holds a raw NUL byte, and the parser below would stop reading at one.
    if (body.contains('\0'))
        return {};
    // Parsed without exceptions: invalid JSON gives a discarded value, which is neither null nor
    // an object and so ends as Unusable.
    nlohmann::json value = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    QByteArray objectText = body;
    // A body that is a JSON string is parsed once more, so a string holding {"statusCode":200}
    // yields that object; only one level is unwrapped.
    if (value.is_string()) {
        const std::string inner = value.get<std::string>();
        value = nlohmann::json::parse(inner, nullptr, false);
        objectText = QByteArray::fromStdString(inner);
    }
    if (value.is_null())
        return {BodyKind::Null, {}};
    if (!value.is_object())
        return {};
    // What Qt cannot read (a NUL inside a JSON text, nesting deeper than it allows) is no envelope
    // rather than an empty one.
    QJsonParseError error{};
    // Qt parses the object text again to get a QJsonObject; nlohmann only decided its kind.
    const QJsonDocument document = QJsonDocument::fromJson(objectText, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return {BodyKind::Envelope, document.object()};
}

// Only the number matches: the text "410" is not the status 410.
bool hasStatus(const QJsonObject& envelope, int status) {
    const QJsonValue code = envelope.value(QStringLiteral("statusCode"));
    // JSON numbers arrive as doubles, so 410 and 410.0 both match.
    return code.isDouble() && code.toDouble() == status;
}

// "statusCode" and "statusText" only: "data" may hold tokens and credentials.
QString statusSummary(const QJsonObject& envelope) {
    return QStringLiteral("{statusCode: %1, statusText: %2}")
        .arg(jsonText(envelope.value(QStringLiteral("statusCode"))),
             jsonText(envelope.value(QStringLiteral("statusText"))));
}

// Values go through QVariant::toString, so a nested map or list shows as an empty text in the log.
QString paramsText(const QVariantMap& params) {
    QStringList items;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        items.append(it.key() + QStringLiteral(": ") + it.value().toString());
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Keys and values are percent-encoded one by one and joined in the map's key order: {page: 2, q:
// "a b"} gives "page=2&q=a%20b".
QUrl requestUrl(const QString& baseUrl, const QString& path, const QVariantMap& params) {
    QUrl url(baseUrl + path);
    if (!params.isEmpty()) {
        QStringList items;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                             QUrl::toPercentEncoding(it.value().toString())));
        }
        url.setQuery(items.join(QLatin1Char('&')));
    }
    return url;
}

// "." and ".." segments would let a value placed in the path reach another endpoint.
bool hasDotSegment(const QUrl& url) {
    // The path is split at each slash, so "/a/../b" contains ".." and is refused.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

// JSON body text with its members in the order given (QJsonObject would sort them).
QByteArray jsonBody(std::initializer_list<std::pair<const char*, QString>> members) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    for (const auto& [key, value] : members)
        body[key] = value.toStdString();
    // dump(-1) writes compact JSON without escaping non-ASCII text, and invalid UTF-8 in a value
    // is replaced instead of throwing.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
} // namespace

// After decoding, the number in statusCode picks the kind: 410, 440 and 500 have their own kinds,
// while any other code, or none at all, counts as Success. {statusCode: 200} and {} are both
// Success.
ReplyOutcome replyOutcome(const QByteArray& body) {
    using Kind = ReplyOutcome::Kind;
    const DecodedBody decoded = decodeBody(body);
    if (decoded.kind == BodyKind::Unusable)
        return {};
    if (decoded.kind == BodyKind::Null)
        return {Kind::Null, {}};
    const QJsonObject& envelope = decoded.envelope;
    if (hasStatus(envelope, 410))
        return {Kind::AuthFailed, envelope};
    if (hasStatus(envelope, 440))
        return {Kind::LoginExpired, envelope};
    if (hasStatus(envelope, 500))
        return {Kind::ServerError, envelope};
    return {Kind::Success, envelope};
}

HttpManager::HttpManager() {
    // Sent with every request, before the interceptor runs, and also printed in the detailed log.
    m_defaultHeaders = {
        {"version", QByteArray(build_settings::appVersion)},
        {"client", QByteArray(build_settings::clientHeader)},
        {"os", operatingSystemName().toUtf8()},
    };
}

HttpManager::~HttpManager() = default;

QString HttpManager::baseUrl() {
    return AppServices::accountServer().baseUrl;
}

void HttpManager::get(QObject* context, const QString& path, const QVariantMap& params,
                      SuccessCallback onSuccess, FailureCallback onFailure) {
    sendGet(context, path, std::move(onSuccess), params, std::move(onFailure));
}

void HttpManager::sendGet(QObject* context, const QString& path, SuccessCallback onSuccess,
                          const QVariantMap& params, FailureCallback onFailure) {
    // send only runs this callback while the binding is present. A transport error goes to
    // reportTransportError; a complete 2xx body goes to dispatchEnvelope.
    send(Binding(context), "GET", path, params, QByteArray(),
         [this, path, params, onSuccess = std::move(onSuccess),
          onFailure = std::move(onFailure)](const Transfer& t) {
             if (t.error)
                 reportTransportError(path, t, onFailure);
             else
                 dispatchEnvelope(path, params, t.body, onSuccess, onFailure);
         });
}

void HttpManager::failWith(const FailureCallback& onFailure, const std::optional<QJsonObject>& failure) {
    if (onFailure)
        onFailure(failure);
}

void HttpManager::dispatchEnvelope(const QString& path, const QVariantMap& params, const QByteArray& body,
                                   const SuccessCallback& onSuccess, const FailureCallback& onFailure) const {
    using Kind = ReplyOutcome::Kind;
    const ReplyOutcome outcome = replyOutcome(body);
    const bool hasEnvelope = outcome.kind != Kind::Unusable && outcome.kind != Kind::Null;
    // The URL, headers and parameters are logged only when the account server asks for detailed
    // logs.
    if (AppServices::accountServer().logRequestDetails) {
        logLine(QStringLiteral("请求url: ") + path);
        logLine(QStringLiteral("请求头: ") + defaultHeadersText());
        logLine(QStringLiteral("请求参数: ") + paramsText(params));
        if (hasEnvelope)
            logLine(QStringLiteral("返回参数: ") + statusSummary(outcome.envelope));
    }
    // The status summary is logged for every envelope, whatever the log setting.
    if (hasEnvelope)
        logLine(QStringLiteral("响应状态: ") + statusSummary(outcome.envelope));
    // Nothing below touches this instance: a callback may have destroyed it.
    switch (outcome.kind) {
    case Kind::Unusable:
        // A captive portal's page, an empty body or a list: a failure, so whatever waits for the
        // answer (a busy overlay, a page) hears of it.
        logLine(QStringLiteral("返回数据无法识别，请求结束: ") + path);
        // The caller gets a made-up envelope with statusCode "500" and the unreadable-data text,
        // so it can treat this case like a server failure.
        failWith(onFailure, QJsonObject{{QStringLiteral("statusCode"), QStringLiteral("500")},
                                        {QStringLiteral("statusText"), kBadAnswerText}});
        break;
    case Kind::Null:
        // Null reaches onFailure with no envelope at all.
        failWith(onFailure, std::nullopt);
        break;
    case Kind::AuthFailed:
        logLine(QStringLiteral("410==>用户鉴权失败"));
        failWith(onFailure, outcome.envelope);
        break;
    case Kind::LoginExpired:
        logLine(QStringLiteral("440==>用户登录信息已过期，请重新登录！"));
        // onFailure runs first; only then are the token removed and loginExpired emitted.
        failWith(onFailure, outcome.envelope);
        PreferenceStore::remove(preference_key::token);
        emit AppServices::backendEvents().loginExpired();
        break;
    case Kind::ServerError:
        logLine(QStringLiteral("500==>请求失败，服务端异常！"));
        failWith(onFailure, outcome.envelope);
        break;
    case Kind::Success:
        // Only Success reaches onSuccess; every other kind ends in onFailure, when one is given.
        if (onSuccess)
            onSuccess(outcome.envelope);
        break;
    }
}

void HttpManager::reportTransportError(const QString& path, const Transfer& transfer,
                                       const FailureCallback& onFailure) const {
    const QString errorText = transfer.error.value_or(QString());
    if (transfer.timedOut)
        failWith(onFailure, QJsonObject{{QStringLiteral("statusText"), kTimeoutText}});
    if (AppServices::accountServer().logRequestDetails) {
        logLine(QStringLiteral("请求异常: ") + errorText + QStringLiteral(" [") + transfer.detail +
                QLatin1Char(']'));
        logLine(QStringLiteral("请求异常url: ") + path);
        logLine(QStringLiteral("请求头: ") + defaultHeadersText());
        logLine(QStringLiteral("method: GET"));
    }
    // The error text from transferOf becomes statusText, beside the text "500" as statusCode.
    failWith(onFailure, QJsonObject{{QStringLiteral("statusCode"), QStringLiteral("500")},
                                    {QStringLiteral("statusText"), errorText}});
}

void HttpManager::login(QObject* context, const QString& email, const QString& passWord,
                        AccountCallback done) {
    // The JSON members keep this order: email, then passWord.
    postAccount(Account::Login, context, QStringLiteral("/ssr-user/login"),
                jsonBody({{"email", email}, {"passWord", passWord}}), std::move(done));
}

void HttpManager::registerUser(QObject* context, const QString& email, const QString& passWord,
                               const QString& deviceId, const QString& randomCode, AccountCallback done) {
    postAccount(
        Account::Register, context, QStringLiteral("/ssr-user/register"),
        jsonBody(
            {{"email", email}, {"passWord", passWord}, {"deviceId", deviceId}, {"randomCode", randomCode}}),
        std::move(done));
}

void HttpManager::sentMail(QObject* context, const QString& email, AccountCallback done) {
    // Only the action is logged here, never the address.
    logLine(QStringLiteral("发送邮件..."));
    postAccount(Account::SentMail, context, QStringLiteral("/ssr-user/sentMail"),
                jsonBody({{"email", email}}), std::move(done));
}

void HttpManager::recoverPassword(QObject* context, const QString& email, const QString& deviceId,
                                  AccountCallback done) {
    logLine(QStringLiteral("重置密码..."));
    postAccount(Account::RecoverPassword, context, QStringLiteral("/ssr-user/recoverPassword"),
                jsonBody({{"email", email}, {"deviceId", deviceId}}), std::move(done));
}

void HttpManager::postAccount(Account account, QObject* context, const QString& path, const QByteArray& body,
                              AccountCallback done) {
    send(Binding(context), "POST", path, QVariantMap(), body,
         [account, done = std::move(done)](const Transfer& t) {
             // accountResult runs even without a done callback, so a successful login still stores
             // its token.
             const AccountResult result = accountResult(account, t);
             if (done)
                 done(result);
         });
}

AccountResult HttpManager::accountResult(Account account, const Transfer& transfer) {
    AccountResult result;
    // A transport failure returns its text as error; the body is not looked at.
    if (transfer.error) {
        logLine(QStringLiteral("请求异常: ") + *transfer.error + QStringLiteral(" [") + transfer.detail +
                QLatin1Char(']'));
        result.error = transfer.error;
        return result;
    }
    // Only the mail and password-recovery answers are logged, and then only their statusCode and
    // statusText.
    const bool logsAnswer = account == Account::SentMail || account == Account::RecoverPassword;
    const DecodedBody decoded = decodeBody(transfer.body);
    // Null and unusable bodies both become the unreadable-data error.
    if (decoded.kind != BodyKind::Envelope) {
        logLine(QStringLiteral("返回数据无法识别"));
        result.error = kBadAnswerText;
        return result;
    }
    const QJsonObject& envelope = decoded.envelope;
    if (logsAnswer)
        logLine(QStringLiteral("返回参数: ") + statusSummary(envelope));
    // On 200, login and registration must bring the token as a string in data, and it is written
    // to the preference store before done runs. Other 200 answers leave the result empty.
    if (hasStatus(envelope, 200)) {
        if (account == Account::Login || account == Account::Register) {
            const QJsonValue token = envelope.value(QStringLiteral("data"));
            if (!token.isString()) {
                result.error = kBadAnswerText;
                return result;
            }
            PreferenceStore::write(preference_key::token, token.toString());
        }
    } else if (hasStatus(envelope, 500)) {
        // On 500, the server's statusText becomes the message, or a general text when it is not a
        // string. Any other statusCode returns a result with neither error nor message.
        const QJsonValue text = envelope.value(QStringLiteral("statusText"));
        result.message = text.isString() ? text.toString() : kUnexplainedFailureText;
    }
    return result;
}

void HttpManager::send(const Binding& binding, const QByteArray& method, const QString& path,
                       const QVariantMap& params, const QByteArray& body, TransferDone done) {
    // The base URL is read at each call, so a base URL that discovery has replaced applies to the
    // next request.
    const QUrl url = requestUrl(baseUrl(), path, params);
    if (hasDotSegment(url)) {
        // The refusal is delivered from the event loop, never from inside send, just as a real
        // answer would be.
        QTimer::singleShot(0, this, [binding, done = std::move(done)] {
            if (!binding.isGone()) {
                Transfer refused;
                refused.error = QStringLiteral("请求地址无效");
                refused.detail = QStringLiteral("dot segment in the request path");
                done(refused);
            }
        });
        return;
    }
    // start may run later, when the store loads, so it checks the binding again at that time.
    auto start = [this, binding, method, url, body, done = std::move(done)] {
        if (binding.isGone())
            return;
        QNetworkRequest request(url);
        for (const auto& [name, value] : m_defaultHeaders)
            request.setRawHeader(name, value);
        // Only POST bodies are declared as JSON; a GET sends no body.
        if (method == "POST")
            request.setRawHeader("Content-Type", QByteArray("application/json; charset=utf-8"));
        // The interceptor sees the request after the default headers, and whatever headers it
        // leaves are copied into the exchange.
        m_interceptor.onRequest(request);
        HttpRequestData data{method, url, {}, body};
        for (const QByteArray& name : request.rawHeaderList())
            data.headers.append({name, request.rawHeader(name)});
        // No redirect is followed (it would carry the token to another address), and nothing is
        // sent twice: a connection that drops ends the request with its failure.
        const HttpLimits limits{m_connectTimeoutMs, m_receiveTimeoutMs, m_deadlineMs, m_maxReplyBytes};
        // With this as parent, destroying the manager ends the exchange without calling back.
        HttpExchange::start(std::move(data), limits, this,
                            [binding, path = url.path(), done](const HttpAnswer& answer) {
                                if (binding.isGone()) {
                                    logLine(QStringLiteral("请求所属页面已关闭，忽略响应: ") + path);
                                    return;
                                }
                                done(transferOf(answer));
                            });
    };
    // Until the stored token is known, a request would go out without it.
    SecretStore& store = AppServices::secretStore();
    // If the store has not loaded, the request waits for its loaded signal; the single-shot
    // connection runs start at most once.
    if (store.isLoaded())
        start();
    else
        connect(&store, &SecretStore::loaded, this, std::move(start), Qt::SingleShotConnection);
}

// Time-outs set timedOut as well as error; other failures set only error. A complete answer
// outside 200 to 299, such as 404, becomes an error text showing the status, and its body is
// dropped.
HttpManager::Transfer HttpManager::transferOf(const HttpAnswer& answer) {
    Transfer transfer;
    transfer.detail = answer.detail;
    switch (answer.failure) {
    case HttpFailure::ConnectTimeout:
    case HttpFailure::ReceiveTimeout:
    case HttpFailure::Deadline:
        transfer.timedOut = true;
        transfer.error = requestFailureText(answer.failure);
        return transfer;
    case HttpFailure::None:
        break;
    default:
        transfer.error = requestFailureText(answer.failure);
        return transfer;
    }
    if (answer.status < 200 || answer.status > 299) {
        transfer.error = requestFailureText(HttpFailure::None, answer.status);
        return transfer;
    }
    transfer.body = answer.body;
    return transfer;
}

// The default headers as "{name: value, ...}" for the request log; interceptor headers are not
// included.
QString HttpManager::defaultHeadersText() const {
    QStringList items;
    for (const auto& [name, value] : m_defaultHeaders)
        items.append(QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value));
    return QLatin1Char('{') + items.join(QStringLiteral(", ")) + QLatin1Char('}');
}
