/*
 * Defines the static settings of GlobalConfig and chooses the candidate base URLs. The environment
 * variable NIMBREL_API_CANDIDATES is used when it names at least one address; otherwise the
 * built-in list is used. Both are read as comma-separated text. baseUrl starts from
 * defaultBaseUrl, and reset puts isDebug, baseUrl, website and contact back to their starting
 * values.
 */
#include "backend/global_config.h"

#include "build_settings.h"
#include "lines/event_bus.h"

#include <QByteArray>

namespace {
// Splits on commas, trims each part and drops parts that are empty or only spaces, so " a, ,b"
// gives ["a", "b"] and an empty text gives an empty list.
QStringList splitCandidates(const QString& text) {
    QStringList list;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    return list;
}
} // namespace

// This first call to candidateUrls builds the candidate list.
QString GlobalConfig::baseUrl = GlobalConfig::defaultBaseUrl();
QString GlobalConfig::website = QString::fromUtf8(build_settings::website);
QString GlobalConfig::contact = QString::fromUtf8(build_settings::contact);

EventBus& GlobalConfig::eventBus() {
    // Created on first use and never deleted in this code.
    static EventBus* bus = new EventBus();
    return *bus;
}

QStringList& GlobalConfig::candidateUrls() {
    // The lambda runs once; an unset variable, or one with no usable entry, falls back to the
    // built-in list.
    static QStringList candidates = [] {
        const QByteArray overridden = qgetenv("NIMBREL_API_CANDIDATES");
        const QStringList fromEnvironment = splitCandidates(QString::fromUtf8(overridden));
        return fromEnvironment.isEmpty() ? splitCandidates(QString::fromUtf8(build_settings::apiCandidates))
                                         : fromEnvironment;
    }();
    return candidates;
}

QString GlobalConfig::defaultBaseUrl() {
    const QStringList& candidates = candidateUrls();
    if (candidates.isEmpty())
        return QString();
    // Takes the third candidate, or the last one when there are fewer: five candidates give index
    // 2, two give index 1, one gives index 0. So {a,b,c,d,e} gives "c/ssr".
    return candidates.at(std::min<qsizetype>(2, candidates.size() - 1)) + QStringLiteral("/ssr");
}

void GlobalConfig::reset() {
    isDebug = true;
    baseUrl = defaultBaseUrl();
    website = QString::fromUtf8(build_settings::website);
    contact = QString::fromUtf8(build_settings::contact);
}
