#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One shared website.
struct User {
    QString name;
    QString url;
    QString imageUrl;
    // Flipped by every tap on the entry's button; only chooses the button's look and label.
    bool isFollowedByMe = false;

    // An element of the website list; nullopt unless it is an object whose "name", "url" and
    // "imageUrl" are all texts.
    [[nodiscard]] static std::optional<User> fromJson(const QJsonValue& element);
};
