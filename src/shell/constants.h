/*
 * Colour constants for C++ and, through the Colors singleton, for QML. Each is a function-local
 * static built on the first call and returned by reference; the QML getters return copies of the
 * same values.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

inline const QColor& kYellowColor() {
    static const QColor color = QColor::fromRgba(0xFFFBD033);
    return color;
}
inline const QColor& kGrayColor() {
    static const QColor color = QColor::fromRgba(0xFF2D2D2D);
    return color;
}
inline const QColor& kDarkSurfaceColor() {
    static const QColor color = QColor::fromRgba(0xFF373737);
    return color;
}

// The colour constants as QML sees them.
class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(QColor gray READ gray CONSTANT)
    Q_PROPERTY(QColor darkSurface READ darkSurface CONSTANT)

public:
    using QObject::QObject;
    // Declared CONSTANT, since the underlying colours never change after first use.
    [[nodiscard]] QColor yellow() const { return kYellowColor(); }
    [[nodiscard]] QColor gray() const { return kGrayColor(); }
    [[nodiscard]] QColor darkSurface() const { return kDarkSurfaceColor(); }
};
