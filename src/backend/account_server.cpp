/*
 * Builds the client's view of the account server from a comma-separated candidate list, taken from
 * the NIMBREL_API_CANDIDATES environment variable or else the build settings, and picks the base
 * address used until discovery finds a server.
 */
#include "backend/account_server.h"

#include "build_settings.h"

#include <QByteArray>

namespace {
QStringList splitCandidates(const QString& text) {
    QStringList list;
    // Blank parts and surrounding spaces are dropped, so " a, ,b " yields a and b.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    return list;
}
} // namespace

AccountServer AccountServer::fromBuildSettings() {
    AccountServer server;
    server.candidates = splitCandidates(QString::fromUtf8(qgetenv("NIMBREL_API_CANDIDATES")));
    if (server.candidates.isEmpty())
        server.candidates = splitCandidates(QString::fromUtf8(build_settings::apiCandidates));
    server.baseUrl = server.defaultBaseUrl();
    return server;
}

QString AccountServer::defaultBaseUrl() const {
    if (candidates.isEmpty())
        return QString();
    // With five candidates this is the third; with two it is the second, the last one.
    return candidates.at(std::min<qsizetype>(2, candidates.size() - 1)) + QStringLiteral("/ssr");
}
