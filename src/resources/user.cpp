/*
 * Turns one element of the server's website list into a User. The element is refused unless it is
 * an object whose three fields are all texts, and the follow flag always starts false.
 */
#include "resources/user.h"

#include <QJsonObject>

std::optional<User> User::fromJson(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue imageUrl = object.value(QStringLiteral("imageUrl"));
    if (!element.isObject() || !name.isString() || !url.isString() || !imageUrl.isString())
        return std::nullopt;
    return User{name.toString(), url.toString(), imageUrl.toString(), false};
}
