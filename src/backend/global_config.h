#pragma once

#include <QString>
#include <QStringList>

class EventBus;

// Process-wide settings and shared state. Never instantiated.
class GlobalConfig {
public:
    GlobalConfig() = delete;

    static inline bool isDebug = true;
    // Base URL of every HttpManager client; discovery replaces it with the candidate that answered.
    static QString baseUrl;
    static inline const QString tokenKey = QStringLiteral("tokenStorage");
    static inline const QString selectedLineKey = QStringLiteral("defLine");
    static inline const QString selectedLineIdKey = QStringLiteral("defLineId");
    static inline const QString selectedRegionKey = QStringLiteral("defRegion");
    static EventBus& eventBus();
    static inline const QString appVersion = QStringLiteral("0.0.5");
    static QString website;
    static QString contact;
    // Candidate base URLs in probing order: the built-in five, or NIMBREL_API_CANDIDATES.
    // Created on first use; tests may assign their own.
    static QStringList& candidateUrls();

    // The value baseUrl starts with: the third candidate + "/ssr".
    [[nodiscard]] static QString defaultBaseUrl();
    // Back to the built-in values (tests start each case clean).
    static void reset();
};
