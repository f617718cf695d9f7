#pragma once

#include "backend/http_limits.h"

#include <QString>
#include <QStringList>

// The account server as the client knows it: where it may be, where it is, how to probe for it
// and how much of each exchange goes to the log. The services hold the one the client uses.
struct AccountServer {
    // Base addresses (scheme://host:port) in probing order: the build's, or NIMBREL_API_CANDIDATES.
    QStringList candidates;
    // Every request goes to baseUrl + path. Until discovery has found a server: defaultBaseUrl().
    QString baseUrl;
    // A candidate has answered and baseUrl is its address; set at most once.
    bool found = false;
    // A probe's answer is not looked at, so a short deadline and the usual body cap suffice.
    HttpLimits probeLimits{3000, 3000, 10000, kMaxAnswerBytes};
    // Log each request's address, headers and parameters, not only its status.
    bool logRequestDetails = true;

    [[nodiscard]] static AccountServer fromBuildSettings();
    // The third candidate + "/ssr": the server asked while discovery has found none.
    [[nodiscard]] QString defaultBaseUrl() const;
};
