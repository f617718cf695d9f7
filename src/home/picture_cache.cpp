#include "home/picture_cache.h"

#include "home/picture_pixels.h"

// Builds a key from shape, tint, size and path, returns the cached copy on a hit, and otherwise
// decodes, shapes and stores the picture with a cost in kibibytes.
QImage PictureCache::picture(const QString& path, Shape shape, const QColor& tint, const QSize& size) {
    // The fixed-format part first, so no file name can make two keys alike.
    const QString key = QStringLiteral("%1|%2|%3x%4|%5")
                            .arg(static_cast<int>(shape))
                            .arg(shape == Shape::Tinted ? tint.rgba() : 0u, 8, 16, QLatin1Char('0'))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(path);
    // Example key: a Tinted 24x24 picture with tint ff336699 gives "0|ff336699|24x24|a.png".
    // Circle always writes 00000000, so the tint never splits circle entries.
    if (const QImage* found = m_pictures.object(key))
        return *found;
    const QImage loaded = picture_pixels::loadPicture(path, size);
    if (loaded.isNull())
        return {};
    const QImage made =
        shape == Shape::Tinted ? picture_pixels::tinted(loaded, tint) : picture_pixels::cutToCircle(loaded);
    // The cost is the size in KiB, at least 1. A 24x24 ARGB32 picture is 2304 bytes, so its cost
    // is 2, and even a tiny picture counts 1 against the budget.
    m_pictures.insert(key, new QImage(made), qMax<qsizetype>(1, made.sizeInBytes() / 1024));
    return made;
}
