#pragma once

#include <QJsonValue>
#include <QString>

// The text form of a JSON value as the pages show and log it: a text as it is, a whole number
// without a fraction, true/false/null as words, objects and arrays as compact JSON.
[[nodiscard]] QString jsonText(const QJsonValue& value);
