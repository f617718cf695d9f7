/*
 * Turns one element of the website list into a SharedWebsite, or nothing.
 */
#include "websites/shared_website.h"

#include <QJsonObject>

std::optional<SharedWebsite> SharedWebsite::fromJson(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue imageUrl = object.value(QStringLiteral("imageUrl"));
    // toObject() of a non-object gives an empty object, so isObject must still be checked; empty
    // texts pass.
    if (!element.isObject() || !name.isString() || !url.isString() || !imageUrl.isString())
        return std::nullopt;
    return SharedWebsite{name.toString(), url.toString(), imageUrl.toString(), false};
}
