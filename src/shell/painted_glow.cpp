/*
 * Paints a rectangular glow on the CPU into one image and shows it as a texture. Setters and size,
 * window or pixel-density changes only call polish; updatePolish renders the image for the
 * window's pixel ratio, and updatePaintNode uploads it once into an image node covering glowRect.
 * Each pixel's brightness is a horizontal profile times a vertical one, reshaped by spread.
 */
#include "shell/painted_glow.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Cubic smoothstep of x over [0, edge]: edge 0.2 and x 0.1 give t 0.5 and a result of 0.5.
double smoothStep(double edge, double x) {
    // A zero-wide edge is a step: inside is fully lit.
    if (edge <= 0)
        return x > 0 ? 1.0 : 0.0;
    const double t = std::clamp(x / edge, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// How lit each pixel centre along one side is, as RectangularGlow's shader has it: a smooth rise
// over the relative edge from both ends.
std::vector<double> profile(int pixels, double relativeEdge) {
    std::vector<double> values(static_cast<size_t>(pixels));
    for (int i = 0; i < pixels; ++i) {
        // u is the pixel centre as a fraction of the side; its distance to the nearer end peaks at
        // 0.5. With 4 pixels, pixel 0 has u 0.125.
        const double u = (i + 0.5) / pixels;
        values[static_cast<size_t>(i)] = smoothStep(relativeEdge, 0.5 - std::abs(0.5 - u));
    }
    return values;
}
} // namespace

PaintedGlow::PaintedGlow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void PaintedGlow::setGlowRadius(qreal radius) {
    if (qFuzzyCompare(m_glowRadius, radius))
        return;
    m_glowRadius = radius;
    polish();
    emit glowRadiusChanged();
}

void PaintedGlow::setSpread(qreal spread) {
    if (qFuzzyCompare(m_spread, spread))
        return;
    m_spread = spread;
    polish();
    emit spreadChanged();
}

void PaintedGlow::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    polish();
    emit colorChanged();
}

void PaintedGlow::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    polish();
    emit cornerRadiusChanged();
}

qreal PaintedGlow::clampedCornerRadius() const {
    // A 100 by 40 item with glowRadius 10 allows corners up to 30; negative radii become 0.
    const qreal largest = std::min(width(), height()) / 2 + m_glowRadius;
    return std::clamp(m_cornerRadius, qreal(0), std::max(largest, qreal(0)));
}

QRectF PaintedGlow::glowRect() const {
    // 100 by 40 with glow 10 and corner 5 gives margin 15 and the rect (-15, -15, 130, 70).
    const qreal margin = std::max(m_glowRadius, qreal(0)) + clampedCornerRadius();
    return QRectF(-margin, -margin, width() + 2 * margin, height() + 2 * margin);
}

QImage PaintedGlow::render(qreal devicePixelRatio) const {
    const QRectF area = glowRect();
    const int columns = static_cast<int>(std::lround(area.width() * devicePixelRatio));
    const int rows = static_cast<int>(std::lround(area.height() * devicePixelRatio));
    // An empty image makes updatePaintNode remove the node.
    if (columns <= 0 || rows <= 0 || m_color.alpha() == 0)
        return {};
    const double inverseSpread = 1.0 - m_spread;
    // Edge width as a fraction of the width: spread narrows the glow part quadratically, while the
    // corners always add twice their radius.
    const double relativeX =
        (inverseSpread * inverseSpread * std::max(m_glowRadius, qreal(0)) + 2 * clampedCornerRadius()) /
        area.width();
    // The same edge length against the height, so both directions fade over equal distances.
    const double relativeY = relativeX * area.width() / area.height();
    // Spread 0 leaves lit unchanged (low 0, high 1); spread 1 makes low equal high and the ramp a
    // hard step at 0.5.
    const double low = m_spread / 2;
    const double high = 1.0 - low;
    const std::vector<double> across = profile(columns, relativeX);
    const std::vector<double> down = profile(rows, relativeY);

    const QColor rgb = m_color.toRgb();
    const double alpha = rgb.alphaF();
    const double red = rgb.redF() * alpha;
    const double green = rgb.greenF() * alpha;
    const double blue = rgb.blueF() * alpha;
    QImage image(columns, rows, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            const double lit = across[static_cast<size_t>(x)] * down[static_cast<size_t>(y)];
            const double ramp = high > low ? std::clamp((lit - low) / (high - low), 0.0, 1.0) : (lit > low);
            // With full alpha, ramp 0.5 gives 63.75, stored as 64; the channels already carry
            // alpha for the premultiplied format.
            const double strength = ramp * ramp * 255;
            line[x] = qRgba(static_cast<int>(std::lround(red * strength)),
                            static_cast<int>(std::lround(green * strength)),
                            static_cast<int>(std::lround(blue * strength)),
                            static_cast<int>(std::lround(alpha * strength)));
        }
    }
    return image;
}

void PaintedGlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The image is in item coordinates, so a move alone needs no new image.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void PaintedGlow::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        polish();
}

void PaintedGlow::updatePolish() {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_image = render(ratio);
    m_imageRect = glowRect();
    // Makes updatePaintNode upload the new image as a texture.
    m_imageChanged = true;
    update();
}

QSGNode* PaintedGlow::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (m_image.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A fresh node has no texture yet, so the current image is uploaded whatever the flag
        // said.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image, QQuickWindow::TextureCanUseAtlas));
        m_imageChanged = false;
    }
    node->setRect(m_imageRect);
    return node;
}
