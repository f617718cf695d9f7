#include "backend/account_server.h"
#include "shell/app_services.h"
#include "support/client_test_environment.h"
#include "support/test_main.h"
#include "support/ui_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
QColor pixelAt(const QImage& image, QPointF point, qreal ratio) {
    return image.pixelColor((point * ratio).toPoint());
}
} // namespace

// Where the client chose the software scene graph, Material's raised buttons keep their face and
// shadow: their elevation effect (a shader there) is drawn without shaders.
class SoftwareEffectsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        AppServices::accountServer().found = false;
        AppServices::accountServer().probeLimits.connectTimeoutMs = 300;
        AppServices::accountServer().probeLimits.receiveTimeoutMs = 300;
    }

    void raisedButtonHasItsFaceAndShadow() {
        AppServices::accountServer().candidates = QStringList(5, ClientTestEnvironment::refusedUrl());
        UiHarness ui;
        QVERIFY(QTest::qWaitFor([&] { return ui.findText("联系我们") != nullptr; }, 10000));
        // The button's face is its background, whatever the size of the label's font.
        QQuickItem* button = ui.findText("联系我们");
        while (button != nullptr && !button->inherits("QQuickAbstractButton"))
            button = button->parentItem();
        QVERIFY(button != nullptr);
        auto* background = button->property("background").value<QQuickItem*>();
        QVERIFY(background != nullptr);
        const QRectF face = background->mapRectToScene(background->boundingRect());
        const qreal ratio = ui.window()->effectiveDevicePixelRatio();
        // The face is Material's yellow (#FFEB3B) beside the text, and under its lower edge lies
        // a shadow darker than the page further down.
        const QPointF beside(face.left() + 4, face.center().y());
        QTRY_VERIFY2(
            [&] {
                const QColor color = pixelAt(ui.window()->grabWindow(), beside, ratio);
                return color.red() > 220 && color.green() > 200 && color.blue() < 120;
            }(),
            qPrintable(pixelAt(ui.window()->grabWindow(), beside, ratio).name()));
        const QImage image = ui.window()->grabWindow();
        const QColor shadow = pixelAt(image, QPointF(face.center().x(), face.bottom() + 1), ratio);
        const QColor page = pixelAt(image, QPointF(face.center().x(), face.bottom() + 14), ratio);
        QVERIFY2(shadow.lightness() + 4 < page.lightness(),
                 qPrintable(shadow.name() + QStringLiteral(" over ") + page.name()));
    }
};

NIMBREL_UI_TEST_MAIN(SoftwareEffectsTest)
#include "software_effects_test.moc"
