#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One shared website.
struct SharedWebsite {
    QString name;
    QString url;
    QString imageUrl;
    // Flipped by every tap on the entry's button; only chooses the button's look and label.
    bool isOpened = false;

    // An element of the website list; nullopt unless it is an object whose "name", "url" and
    // "imageUrl" are all texts.
    [[nodiscard]] static std::optional<SharedWebsite> fromJson(const QJsonValue& element);
};
