#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The soft glow of Material's RectangularGlow around a rounded rectangle, worked out on the CPU
// once per size and shown as one texture. Unlike the shader effect it replaces, it is drawn by
// every scene graph, the software one included, and looks the same in each.
class PaintedGlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

public:
    explicit PaintedGlow(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);
    [[nodiscard]] qreal spread() const { return m_spread; }
    void setSpread(qreal spread);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // Where the glow is drawn, in item coordinates: the item grown by the glow and the corners.
    [[nodiscard]] QRectF glowRect() const;
    // The glow's pixels for this item size at a pixel density (premultiplied ARGB).
    [[nodiscard]] QImage render(qreal devicePixelRatio) const;

signals:
    // One signal each: a binding of one property on another (corners on the radius) is no loop.
    void glowRadiusChanged();
    void spreadChanged();
    void colorChanged();
    void cornerRadiusChanged();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    [[nodiscard]] qreal clampedCornerRadius() const;

    qreal m_glowRadius = 0;
    qreal m_spread = 0;
    QColor m_color = Qt::white;
    qreal m_cornerRadius = 0;
    QImage m_image;
    QRectF m_imageRect;
    bool m_imageChanged = false;
};
