/*
 * Writes the three line-selection preferences, either from given text or from a LineRecord whose
 * absent fields become empty text.
 */
#include "lines/line_selection.h"

#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "lines/line_record.h"

void storeLineSelection(const QString& line, const QString& lineId, const QString& region) {
    PreferenceStore::write(preference_key::selectedLine, line);
    PreferenceStore::write(preference_key::selectedLineId, lineId);
    PreferenceStore::write(preference_key::selectedRegion, region);
}

void storeLineSelection(const LineRecord& server) {
    // With no id the stored id is empty text, not "0".
    const QString lineId = server.id() ? QString::number(*server.id()) : QString();
    // Example: name "Tokyo" and region "JP" give "Tokyo-JP"; with both absent the region text is
    // just "-".
    storeLineSelection(server.host().value_or(QString()), lineId,
                       server.name().value_or(QString()) + QLatin1Char('-') +
                           server.region().value_or(QString()));
}
