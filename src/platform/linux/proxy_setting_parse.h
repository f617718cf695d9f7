#pragma once

#include "platform/system_proxy.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the desktop's proxy setting back from its tools' output.
namespace proxy_setting_parse {

// The output of "gsettings list-recursively org.gnome.system.proxy"; nothing when the mode is
// missing from it.
[[nodiscard]] std::optional<ProxySetting> fromGsettingsListing(const QByteArray& listing);

// KDE's kioslaverc values: ProxyType ("1" = manual) and httpProxy ("http://host port" or
// "http://host:port").
[[nodiscard]] ProxySetting fromKdeValues(const QString& proxyType, const QString& httpProxy);

} // namespace proxy_setting_parse
