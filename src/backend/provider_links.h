#pragma once

#include "build_settings.h"

#include <QString>

// The provider's website and contact page. The build sets them; the version answer may replace them.
struct ProviderLinks {
    QString website;
    QString contact;

    [[nodiscard]] static ProviderLinks fromBuildSettings() {
        return {QString::fromUtf8(build_settings::website), QString::fromUtf8(build_settings::contact)};
    }
};
