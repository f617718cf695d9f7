#include "shell/painted_glow.h"

#include <QQuickWindow>
#include <QTest>

namespace {
QColor pixel(const QImage& image, QPoint at) {
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(at));
}

// The select-location button's glow: 100 × 40, radius 12, spread 0.1, corners 16 + 12.
void shapeLikeTheButton(PaintedGlow& glow) {
    glow.setSize(QSizeF(100, 40));
    glow.setGlowRadius(12);
    glow.setSpread(0.1);
    glow.setCornerRadius(28);
    glow.setColor(QColor::fromRgba(0x80FDD835));
}

// A white window of its own, drawn by whatever scene graph the test process gets (the software
// one offscreen, where shader effects draw nothing).
struct Stage {
    QQuickWindow window;
    PaintedGlow* glow = new PaintedGlow(window.contentItem());
    Stage() {
        window.setColor(Qt::white);
        window.resize(260, 160);
        glow->setPosition(QPointF(60, 60));
        shapeLikeTheButton(*glow);
        glow->setColor(QColor(0, 0, 160));
        window.show();
    }
};
} // namespace

// The glow beneath the cards and buttons, drawn on the CPU: full colour over the item, fading out
// around it to nothing at the edge of its area, the same on every side, drawn by the software
// scene graph and following the item's size and colour.
class PaintedGlowTest : public QObject {
    Q_OBJECT

private slots:
    void fadesFromTheItemToNothing() {
        PaintedGlow glow;
        shapeLikeTheButton(glow);
        // The area grows by the radius and the corner (28, within half the height + radius).
        QCOMPARE(glow.glowRect(), QRectF(-40, -40, 180, 120));
        const QImage image = glow.render(1);
        QCOMPARE(image.size(), QSize(180, 120));

        // Premultiplied: the colour at half alpha over the item's middle.
        const QColor middle = pixel(image, {90, 60});
        QVERIFY2(qAbs(middle.alpha() - 0x80) <= 1, qPrintable(QString::number(middle.alpha())));
        QCOMPARE(image.pixelColor(90, 60).red(), QColor::fromRgba(0x80FDD835).red());
        QCOMPARE(pixel(image, {0, 0}).alpha(), 0);
        QCOMPARE(pixel(image, {179, 119}).alpha(), 0);

        // Along the middle row from the item's middle out past its left edge: never brighter
        // further out, still lit just outside the item (the glow shows), dark at the border.
        int previous = 256;
        for (int x = 90; x >= 0; --x) {
            const int alpha = qAlpha(image.pixel(x, 60));
            QVERIFY2(alpha <= previous,
                     qPrintable(QStringLiteral("x %1: %2 after %3").arg(x).arg(alpha).arg(previous)));
            previous = alpha;
        }
        QVERIFY(qAlpha(image.pixel(35, 60)) > 0);
        QCOMPARE(qAlpha(image.pixel(0, 60)), 0);

        // The same on every side.
        QCOMPARE(image, image.mirrored(true, true));
    }

    void followsThePixelDensity() {
        PaintedGlow glow;
        shapeLikeTheButton(glow);
        const QImage single = glow.render(1);
        const QImage doubled = glow.render(2);
        QCOMPARE(doubled.size(), single.size() * 2);
        QVERIFY(qAbs(qAlpha(doubled.pixel(180, 120)) - qAlpha(single.pixel(90, 60))) <= 1);
    }

    void cornerRadiusIsClamped() {
        PaintedGlow glow;
        shapeLikeTheButton(glow);
        glow.setCornerRadius(1000);
        // At most half the shorter side plus the radius: 20 + 12.
        QCOMPARE(glow.glowRect(), QRectF(-44, -44, 188, 128));
        QVERIFY(!glow.render(1).isNull());
    }

    void nothingToDraw_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QColor>("color");
        QTest::newRow("transparent colour") << QSizeF(100, 40) << QColor(Qt::transparent);
        QTest::newRow("no size and no glow") << QSizeF(0, 0) << QColor(Qt::black);
    }

    void nothingToDraw() {
        QFETCH(QSizeF, size);
        QFETCH(QColor, color);
        PaintedGlow glow;
        glow.setSize(size);
        glow.setColor(color);
        QVERIFY(glow.render(1).isNull());
    }

    void drawnInTheWindowAndFollowsChanges() {
        Stage stage;
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        const qreal ratio = stage.window.effectiveDevicePixelRatio();
        const auto at = [&](QPointF point) {
            return pixel(stage.window.grabWindow(), (point * ratio).toPoint());
        };
        // Outside the item on its left, inside the glow: tinted blue.
        QTRY_VERIFY(at({56, 80}).blue() > at({56, 80}).red() + 20);
        // Beyond the right end the window is white, until the item grows past it.
        QCOMPARE(at({200, 80}), QColor(Qt::white));
        stage.glow->setWidth(160);
        QTRY_VERIFY(at({200, 80}).blue() > at({200, 80}).red() + 20);
        // A transparent colour takes the glow away.
        stage.glow->setColor(Qt::transparent);
        QTRY_COMPARE(at({56, 80}), QColor(Qt::white));
    }
};

QTEST_MAIN(PaintedGlowTest)
#include "painted_glow_test.moc"
