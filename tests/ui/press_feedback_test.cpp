#include "support/test_main.h"
#include "support/ui_harness.h"
#include "ui/home_ui_environment.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
// Whether a rounded rectangle lies inside another. Both are convex, so it does when each of its
// corner circles does: the face is its core widened by faceRadius, so a circle fits when its
// centre is at most faceRadius - radius from the core, or, for a rounder circle, inside the core
// by radius - faceRadius.
bool fitsInside(const QRectF& shape, qreal radius, const QRectF& face, qreal faceRadius) {
    if (!face.contains(shape))
        return false;
    const QRectF core = face.adjusted(faceRadius, faceRadius, -faceRadius, -faceRadius);
    const QRectF centres = shape.adjusted(radius, radius, -radius, -radius);
    const qreal margin = radius - faceRadius;
    for (const QPointF& centre :
         {centres.topLeft(), centres.topRight(), centres.bottomLeft(), centres.bottomRight()}) {
        const qreal dx = std::max({core.left() - centre.x(), 0.0, centre.x() - core.right()});
        const qreal dy = std::max({core.top() - centre.y(), 0.0, centre.y() - core.bottom()});
        const bool fits = margin <= 0 ? std::hypot(dx, dy) <= -margin + 0.01
                                      : core.adjusted(margin, margin, -margin, -margin).contains(centre);
        if (!fits)
            return false;
    }
    return true;
}
} // namespace

// The press feedback of the home page's tiles: a wave from the press point that stays inside the
// tile's face, covers it while held, and fades once the press ends.
class PressFeedbackTest : public QObject {
    Q_OBJECT

private:
    HomeUiEnvironment m_env;

private slots:
    void initTestCase() { QVERIFY(m_env.setUp()); }

    void init() { QVERIFY(m_env.reset()); }

    void waveGrowsInsideTheFaceAndFades_data() {
        QTest::addColumn<QString>("control");
        // Where the press lands, as a fraction of the control's size.
        QTest::addColumn<QPointF>("at");
        QTest::newRow("line card, off centre") << "lineCard0" << QPointF(0.8, 0.3);
        // Outside the card's rounded corner: the wave starts inside it all the same.
        QTest::newRow("line card, at its corner") << "lineCard0" << QPointF(0.01, 0.02);
        // The power button's face is smaller than the button: a press on the surround starts the
        // wave on the face's nearest edge.
        QTest::newRow("power button, on the surround") << "powerButton" << QPointF(0.1, 0.5);
    }

    void waveGrowsInsideTheFaceAndFades() {
        QFETCH(QString, control);
        QFETCH(QPointF, at);
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QQuickItem* button = ui->find(control);
        QVERIFY(button);
        QQuickItem* wave = ui->findIn(button, "pressFeedbackWave");
        QVERIFY(wave);
        QQuickItem* feedback = wave->parentItem();
        QVERIFY(!wave->isVisible());

        const qreal ratio = ui->window()->effectiveDevicePixelRatio();
        // Beside the content, inside the face.
        const QPoint probe =
            (feedback->mapToScene(QPointF(feedback->width() - 10, feedback->height() / 2)) * ratio).toPoint();
        const QColor before = ui->window()->grabWindow().pixelColor(probe);

        QSignalSpy clicks(button, SIGNAL(clicked()));
        const QPoint press =
            button->mapToScene(QPointF(button->width() * at.x(), button->height() * at.y())).toPoint();
        QTest::mousePress(ui->window(), Qt::LeftButton, {}, press);
        QVERIFY(button->property("pressed").toBool());

        // Seen at every poll while it grows: never outside the face and its rounded corners, until
        // it is the face.
        const QRectF face = feedback->boundingRect();
        const qreal faceRadius = feedback->property("clipRadius").toReal();
        QRectF outside;
        QTRY_VERIFY2(
            [&] {
                const QRectF shape(wave->position(), wave->size());
                if (!fitsInside(shape, wave->property("radius").toReal(), face, faceRadius))
                    outside = shape;
                return wave->isVisible() && wave->opacity() > 0 && shape == face;
            }(),
            qPrintable(QStringLiteral("wave at %1,%2 %3x%4")
                           .arg(wave->x())
                           .arg(wave->y())
                           .arg(wave->width())
                           .arg(wave->height())));
        QVERIFY2(outside.isNull(), qPrintable(QStringLiteral("wave left the face: %1,%2 %3x%4")
                                                  .arg(outside.x())
                                                  .arg(outside.y())
                                                  .arg(outside.width())
                                                  .arg(outside.height())));
        QCOMPARE(wave->property("radius").toReal(), feedback->property("clipRadius").toReal());
        QTRY_VERIFY(ui->window()->grabWindow().pixelColor(probe) != before);
        ui->screenshot("press-feedback-" + control);

        // Dragged off the control the press ends without a click, and the wave fades.
        const QPoint away =
            button->mapToScene(QPointF(button->width() / 2, button->height() + 200)).toPoint();
        QTest::mouseMove(ui->window(), away);
        QTest::mouseRelease(ui->window(), Qt::LeftButton, {}, away);
        QVERIFY(!button->property("pressed").toBool());
        QTRY_VERIFY(!wave->isVisible());
        QCOMPARE(wave->opacity(), 0.0);
        QCOMPARE(clicks.count(), 0);
    }
};

NIMBREL_UI_TEST_MAIN(PressFeedbackTest)
#include "press_feedback_test.moc"
