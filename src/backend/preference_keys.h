#pragma once

#include <QString>

// The keys of the stored preferences. Users' stored files use them: they never change.
namespace preference_key {
// The login token; kept in the OS credential store, not in the preference file.
inline const QString token = QStringLiteral("tokenStorage");
// The chosen line: its stored record, its id and its region.
inline const QString selectedLine = QStringLiteral("defLine");
inline const QString selectedLineId = QStringLiteral("defLineId");
inline const QString selectedRegion = QStringLiteral("defRegion");
} // namespace preference_key
