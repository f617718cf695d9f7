#include "platform/device_id.h"

#include <QSysInfo>

QString deviceIdentifier() {
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}
