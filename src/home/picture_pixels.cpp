/*
 * Wraps QImageReader and QPainter for three steps: reading a size from the header, decoding
 * straight to a target size, and two shaping passes that each draw into a new premultiplied ARGB
 * image.
 */
#include "home/picture_pixels.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace picture_pixels {

QSize pictureSize(const QString& path) {
    QImageReader reader(path);
    return reader.size();
}

QImage loadPicture(const QString& path, const QSize& size) {
    // A zero or negative size gives a null image without opening the file.
    if (size.isEmpty())
        return {};
    QImageReader reader(path);
    // Scaled while reading: the full-size picture only lives inside the reader.
    reader.setScaledSize(size);
    const QImage picture = reader.read();
    // The conversion gives tinted, cutToCircle and the cache one pixel format, whatever the file
    // held.
    return picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage tinted(const QImage& picture, const QColor& tint) {
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // Keeps the picture's alpha and replaces its colour, as the canvas's "source-in" fill did.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    return result;
}

QImage cutToCircle(const QImage& picture) {
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // Example: a 40x30 picture gives a diameter of 30 and a circle at (5, 0), so only the middle
    // 30x30 area shows.
    const qreal diameter = qMin(picture.width(), picture.height());
    const QRectF circle((picture.width() - diameter) / 2, (picture.height() - diameter) / 2, diameter,
                        diameter);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The brush is the picture at the origin, so the ellipse shows the pixels that lie under it,
    // without scaling.
    painter.setBrush(picture);
    painter.drawEllipse(circle);
    return result;
}

} // namespace picture_pixels
