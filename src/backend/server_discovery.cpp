/*
 * Walks the account server's candidates in order, probing one at a time, and stops when one is
 * marked found, the list runs out, or the asking context is destroyed. Each probe is a plain GET
 * with the server's probe limits. The first candidate to answer with status 200 becomes the base
 * URL, with "/ssr" appended.
 */
#include "backend/server_discovery.h"

#include "backend/account_server.h"
#include "backend/http_exchange.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/toast.h"

#include <QPointer>

#include <memory>

namespace discovery {

namespace {
constexpr int kToastMs = 10000;

// done sits in a shared_ptr so every step of the walk holds the same callback; finish skips it
// when it is empty.
void probeFrom(qsizetype index, const QPointer<QObject>& context,
               const std::shared_ptr<std::function<void()>>& done) {
    // Whoever asked is gone (the loading screen closed): no later candidate, no more toasts.
    if (!context)
        return;
    const QStringList candidates = AppServices::accountServer().candidates;
    auto finish = [done] {
        if (*done)
            (*done)();
    };
    if (index >= candidates.size()) {
        finish();
        return;
    }
    // Shown before the found check, so the walk's last step still toasts; index 0 shows as "1".
    AppServices::toast().showSuccess(QStringLiteral("连接地址") + QString::number(index + 1), kToastMs);
    if (AppServices::accountServer().found) {
        finish();
        return;
    }
    // The next step starts from the probe's completion, so probes never overlap.
    probeCandidate(candidates.at(index), [index, context, done] { probeFrom(index + 1, context, done); });
}
} // namespace

void probeCandidates(QObject* context, std::function<void()> done) {
    logLine(QStringLiteral("执行pingHm==================================================>"));
    probeFrom(0, QPointer<QObject>(context), std::make_shared<std::function<void()>>(std::move(done)));
}

void probeCandidate(const QString& candidate, std::function<void()> done) {
    // An earlier probe already found a server: no request goes out.
    if (AppServices::accountServer().found) {
        done();
        return;
    }
    // A client of its own: no default headers, no token.
    HttpRequestData request{"GET", QUrl(candidate + QStringLiteral("/ssr/app/version")), {}, {}};
    HttpExchange::start(
        std::move(request), AppServices::accountServer().probeLimits, nullptr,
        [candidate, done = std::move(done)](const HttpAnswer& answer) {
            const bool accepted =
                answer.failure == HttpFailure::None && answer.status >= 200 && answer.status <= 299;
            if (!accepted) {
                logLine(QStringLiteral("Exception on connecting to ") + candidate + QStringLiteral(": ") +
                        requestFailureText(answer.failure, answer.status) + QStringLiteral(" [") +
                        answer.detail + QLatin1Char(']'));
            } else if (answer.status == 200) {
                AccountServer& server = AppServices::accountServer();
                // Checked again because another probe may have finished first; the earliest 200
                // keeps the base URL.
                if (!server.found) {
                    server.baseUrl = candidate + QStringLiteral("/ssr");
                    server.found = true;
                    logLine(QStringLiteral("默认请求路径") + server.baseUrl);
                }
            } else {
                logLine(QStringLiteral("Failed to connect to ") + candidate +
                        QStringLiteral(" with status code: ") + QString::number(answer.status));
            }
            // Runs on every outcome; after a success the next step sees found and finishes.
            done();
        });
}

} // namespace discovery
