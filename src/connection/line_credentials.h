#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What the connect road takes from a v2rayInfo reply.
struct LineCredentials {
    // Already restored from the order the server sends its groups in.
    QString userId;
    // The core configuration template; absent means no configuration file is written.
    std::optional<QString> configTemplate;
};

// nullopt when the envelope's "data" lacks "userId", or one of "ip", "port", "userId", "type" and
// "data" is neither text nor absent (a JSON null counts as absent).
[[nodiscard]] std::optional<LineCredentials> readLineCredentials(const QJsonObject& envelope);

// The user id with its "-"-separated groups back in their real order.
[[nodiscard]] QString restoreLineUserId(const QString& scrambled);
