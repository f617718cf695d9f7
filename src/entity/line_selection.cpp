/*
 * Saves the chosen line's host, id and region under three preference keys. The LineRecord overload
 * derives these values, using empty text for any field it lacks.
 */
#include "entity/line_selection.h"

#include "entity/line_record.h"
#include "utils/global_config.h"
#include "utils/preference_store.h"

void storeLineSelection(const QString& line, const QString& lineId, const QString& region) {
    PreferenceStore::write(GlobalConfig::selectedLineKey, line);
    PreferenceStore::write(GlobalConfig::selectedLineIdKey, lineId);
    PreferenceStore::write(GlobalConfig::selectedRegionKey, region);
}

void storeLineSelection(const LineRecord& server) {
    // An absent id is stored as empty text; a name "Tokyo" with no region is stored as "Tokyo-".
    const QString lineId = server.id() ? QString::number(*server.id()) : QString();
    storeLineSelection(server.host().value_or(QString()), lineId,
                       server.name().value_or(QString()) + QLatin1Char('-') +
                           server.region().value_or(QString()));
}
