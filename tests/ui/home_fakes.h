#pragma once

#include "support/memory_secret_store.h"
#include "support/recording_system_proxy.h"

#include <QStringList>
