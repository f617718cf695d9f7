#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The pixel work behind the home page's pictures, done once in C++ instead of per paint in a
// canvas: a picture is decoded straight to the size it is shown at, then recoloured or cut round.
namespace picture_pixels {

// The picture's pixel size, read from its header without decoding; invalid when unreadable.
[[nodiscard]] QSize pictureSize(const QString& path);

// The picture decoded to exactly this size (premultiplied ARGB); null when missing or unreadable.
[[nodiscard]] QImage loadPicture(const QString& path, const QSize& size);

// Every pixel takes the tint's colour; its alpha is the tint's alpha times the picture's.
[[nodiscard]] QImage tinted(const QImage& picture, const QColor& tint);

// The picture stretched over the item and cut to the circle centred in it, transparent outside.
[[nodiscard]] QImage cutToCircle(const QImage& picture);

} // namespace picture_pixels
