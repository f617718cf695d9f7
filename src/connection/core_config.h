#pragma once

#include <QString>

#include <optional>

// The two core configuration files, in the user's own folders (see AppPaths).
namespace core_config {

// What replaces the user id 3 s after the core started: the core has read its file by then.
inline const QString kPlaceholderTemplate =
    QStringLiteral(R"({"ip":"127.0.0.1","port":"tmpUserId","type":"m2vq7zkp5=8xw1t"})");
inline const QString kPlaceholderValue = QStringLiteral("8080");

// Writes the live configuration (connect/config.json in the user's runtime folder): the template
// with its first "tmpUserId" replaced by value, readable by the user only, in a folder that is too.
// An absent template writes nothing. Failures go to the log.
void writeCoreConfig(const std::optional<QString>& configTemplate, const QString& value);

// Resets the first outbound server of the user's link/config.json to 127.0.0.1:8080 and the reset
// user id, keeping every other member and its place. The user's copy starts as the file shipped
// beside the program, which stays as it is; it is private like the live configuration. A missing
// or unusable file is left alone.
void resetLinkConfig();

} // namespace core_config
