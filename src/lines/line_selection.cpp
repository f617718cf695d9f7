#include "lines/line_selection.h"

#include "backend/global_config.h"
#include "backend/preference_store.h"
#include "lines/line_record.h"

void storeLineSelection(const QString& line, const QString& lineId, const QString& region) {
    PreferenceStore::write(GlobalConfig::selectedLineKey, line);
    PreferenceStore::write(GlobalConfig::selectedLineIdKey, lineId);
    PreferenceStore::write(GlobalConfig::selectedRegionKey, region);
}

void storeLineSelection(const LineRecord& server) {
    const QString lineId = server.id() ? QString::number(*server.id()) : QString();
    storeLineSelection(server.host().value_or(QString()), lineId,
                       server.name().value_or(QString()) + QLatin1Char('-') +
                           server.region().value_or(QString()));
}
