#include "backend/server_discovery.h"

#include "backend/global_config.h"
#include "backend/http_exchange.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <QPointer>

#include <memory>

namespace discovery {

bool serverFound = false;
int probeConnectTimeoutMs = 3000;
int probeReceiveTimeoutMs = 3000;
int probeDeadlineMs = 10000;
qint64 probeMaxReplyBytes = kMaxAnswerBytes;

namespace {
constexpr int kToastMs = 10000;

void probeFrom(qsizetype index, const QPointer<QObject>& context,
               const std::shared_ptr<std::function<void()>>& done) {
    const QStringList& candidates = GlobalConfig::candidateUrls();
    auto finish = [context, done] {
        if (context && *done)
            (*done)();
    };
    if (index >= candidates.size()) {
        finish();
        return;
    }
    AppServices::toast().showSuccess(QStringLiteral("连接地址") + QString::number(index + 1), kToastMs);
    if (serverFound) {
        finish();
        return;
    }
    probeCandidate(candidates.at(index), [index, context, done] { probeFrom(index + 1, context, done); });
}
} // namespace

void probeCandidates(QObject* context, std::function<void()> done) {
    logLine(QStringLiteral("执行pingHm==================================================>"));
    probeFrom(0, QPointer<QObject>(context), std::make_shared<std::function<void()>>(std::move(done)));
}

void probeCandidate(const QString& candidate, std::function<void()> done) {
    if (serverFound) {
        done();
        return;
    }
    // A client of its own: no default headers, no token.
    HttpRequestData request{"GET", QUrl(candidate + QStringLiteral("/ssr/app/version")), {}, {}};
    const HttpLimits limits{probeConnectTimeoutMs, probeReceiveTimeoutMs, probeDeadlineMs,
                            probeMaxReplyBytes};
    HttpExchange::start(
        std::move(request), limits, nullptr, [candidate, done = std::move(done)](const HttpAnswer& answer) {
            const bool accepted =
                answer.failure == HttpFailure::None && answer.status >= 200 && answer.status <= 299;
            if (!accepted) {
                logLine(QStringLiteral("Exception on connecting to ") + candidate + QStringLiteral(": ") +
                        requestFailureText(answer.failure, answer.status) + QStringLiteral(" [") +
                        answer.detail + QLatin1Char(']'));
            } else if (answer.status == 200) {
                if (!serverFound) {
                    GlobalConfig::baseUrl = candidate + QStringLiteral("/ssr");
                    serverFound = true;
                    logLine(QStringLiteral("默认请求路径") + GlobalConfig::baseUrl);
                }
            } else {
                logLine(QStringLiteral("Failed to connect to ") + candidate +
                        QStringLiteral(" with status code: ") + QString::number(answer.status));
            }
            done();
        });
}

} // namespace discovery
