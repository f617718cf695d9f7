/*
 * Implements QML items that draw a picture file through the shared picture cache. setSource turns
 * the URL into a file path and reads the picture's pixel size, which sets the implicit size
 * together with density. A change of source, tint, size or window schedules a polish. updatePolish
 * fetches an image at the item's device-pixel size and flags it when it differs. updatePaintNode
 * then uploads that image as a texture on one image node. TintedImage and CircularPicture only
 * choose the cache shape, and TintedImage also exposes the tint.
 */
#include "home/cached_picture.h"

#include "home/picture_pixels.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace {
// The file behind a local or resource URL; empty for anything else.
QString pathOf(const QUrl& url) {
    if (url.isLocalFile())
        return url.toLocalFile();
    // A URL of qrc:/icons/a.png becomes ":/icons/a.png", the resource path form that Qt file
    // classes open.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return {};
}
} // namespace

CachedPicture::CachedPicture(PictureCache::Shape shape, QQuickItem* parent)
    : QQuickItem(parent), m_shape(shape) {
    setFlag(ItemHasContents);
}

void CachedPicture::setSource(const QUrl& source) {
    if (m_source == source)
        return;
    m_source = source;
    m_path = pathOf(source);
    if (m_path.isEmpty() && !source.isEmpty())
        logLine(QStringLiteral("picture is not a local file (scheme \"%1\")").arg(source.scheme()));
    m_pictureSize = m_path.isEmpty() ? QSize() : picture_pixels::pictureSize(m_path);
    if (!m_path.isEmpty() && !m_pictureSize.isValid())
        logLine(QStringLiteral("picture could not be read: ") + m_path);
    updateImplicitSize();
    polish();
    emit sourceChanged();
}

void CachedPicture::setDensity(qreal density) {
    // Non-positive densities are ignored because the implicit size is divided by the density.
    if (qFuzzyCompare(m_density, density) || density <= 0)
        return;
    m_density = density;
    updateImplicitSize();
    emit densityChanged();
}

bool CachedPicture::setTintColor(const QColor& tint) {
    if (m_tint == tint)
        return false;
    m_tint = tint;
    polish();
    return true;
}

void CachedPicture::updateImplicitSize() {
    // A 96×96 picture at density 2 gives an implicit size of 48×48.
    if (m_pictureSize.isValid())
        setImplicitSize(m_pictureSize.width() / m_density, m_pictureSize.height() / m_density);
    else
        setImplicitSize(0, 0);
}

void CachedPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void CachedPicture::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A new window may have another pixel density.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        polish();
}

void CachedPicture::updatePolish() {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A 48×48 item on a window with ratio 1.5 asks the cache for 72×72 pixels.
    const QSize pixels = (size() * ratio).toSize();
    QImage image;
    if (!m_path.isEmpty() && !pixels.isEmpty())
        image = AppServices::pictureCache().picture(m_path, m_shape, m_tint, pixels);
    // An equal cache key means the same image (or null both times), so no new texture is needed
    // and loaded cannot have changed.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    const bool wasLoaded = isLoaded();
    m_image = image;
    m_imageChanged = true;
    update();
    if (wasLoaded != isLoaded())
        emit loadedChanged();
}

QSGNode* CachedPicture::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(oldNode);
    // With no image or no area, the node is deleted and null is returned, so the item draws
    // nothing.
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A fresh node has no texture, so it needs one even if the image is unchanged since the
        // previous node was dropped.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        // The node deletes the texture it had. The shared atlas spares the map a texture of its own.
        node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureCanUseAtlas));
        m_imageChanged = false;
    }
    // The texture is stretched over the item's whole rectangle with linear filtering.
    node->setRect(boundingRect());
    return node;
}

TintedImage::TintedImage(QQuickItem* parent) : CachedPicture(PictureCache::Shape::Tinted, parent) {
}

void TintedImage::setTint(const QColor& tint) {
    if (setTintColor(tint))
        emit tintChanged();
}

CircularPicture::CircularPicture(QQuickItem* parent) : CachedPicture(PictureCache::Shape::Circle, parent) {
}
