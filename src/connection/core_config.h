#pragma once

#include <QString>

#include <optional>

// The two core configuration files beside the program.
namespace core_config {

// What replaces the user id 3 s after the core started: the core has read its file by then.
inline const QString kPlaceholderTemplate =
    QStringLiteral(R"({"ip":"127.0.0.1","port":"tmpUserId","type":"m2vq7zkp5=8xw1t"})");
inline const QString kPlaceholderValue = QStringLiteral("8080");

// Writes connect/config.json: the template with its first "tmpUserId" replaced by value, readable
// by the user only. An absent template writes nothing. Failures go to the log.
void writeCoreConfig(const std::optional<QString>& configTemplate, const QString& value);

// Resets the first outbound server of link/config.json to 127.0.0.1:8080 and the reset user id,
// keeping every other member and its place. A missing or unusable file is left alone.
void resetLinkConfig();

} // namespace core_config
