#include "entity/line_selection.h"

#include "entity/server_entity.h"
#include "utils/global_config.h"
#include "utils/qm_common.h"

void storeLineSelection(const QString& line, const QString& lineId, const QString& region) {
    QmCommon::setStorage(GlobalConfig::defLine, line);
    QmCommon::setStorage(GlobalConfig::defLineId, lineId);
    QmCommon::setStorage(GlobalConfig::defRegion, region);
}

void storeLineSelection(const ServerEntity& server) {
    const QString lineId = server.id() ? QString::number(*server.id()) : QString();
    storeLineSelection(server.host().value_or(QString()), lineId,
                       server.name().value_or(QString()) + QLatin1Char('-') +
                           server.cipher().value_or(QString()));
}
