#pragma once

#include "home/picture_cache.h"

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A picture file drawn through the picture cache at the item's size in device pixels. The pixels
// are made on the GUI thread when the item is polished and reach the scene graph as one texture.
// Its natural size is the picture's pixel size divided by the density it was drawn for.
class CachedPicture : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal density READ density WRITE setDensity NOTIFY densityChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] qreal density() const { return m_density; }
    void setDensity(qreal density);
    [[nodiscard]] bool isLoaded() const { return !m_image.isNull(); }
    // What the scene graph is given (or is about to be).
    [[nodiscard]] QImage image() const { return m_image; }

signals:
    void sourceChanged();
    void densityChanged();
    void loadedChanged();

protected:
    CachedPicture(PictureCache::Shape shape, QQuickItem* parent);

    [[nodiscard]] QColor tintColor() const { return m_tint; }
    // False when the tint was already this colour.
    bool setTintColor(const QColor& tint);
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void updateImplicitSize();

    PictureCache::Shape m_shape;
    QUrl m_source;
    QString m_path;
    QSize m_pictureSize;
    qreal m_density = 1;
    QColor m_tint = Qt::transparent;
    QImage m_image;
    bool m_imageChanged = false;
};

// The picture in one colour: every pixel takes the tint, keeping the picture's own alpha.
class TintedImage : public CachedPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)

public:
    explicit TintedImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QColor tint() const { return tintColor(); }
    void setTint(const QColor& tint);

signals:
    void tintChanged();
};

// The picture cut to the circle centred in the item.
class CircularPicture : public CachedPicture {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CircularPicture(QQuickItem* parent = nullptr);
};
