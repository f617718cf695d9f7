#include "home/cached_picture.h"
#include "home/picture_cache.h"
#include "shell/app_services.h"
#include "support/test_main.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {
QColor pixel(const QImage& image, QPoint at) {
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(at));
}

// A window of its own with one picture item in it, offscreen.
struct Stage {
    QQuickWindow window;
    Stage() {
        window.setColor(Qt::white);
        window.resize(200, 120);
        window.show();
    }
    template <typename Item> Item* add(const QString& path, QSizeF size = {}) {
        auto* item = new Item(window.contentItem());
        item->setSource(QUrl::fromLocalFile(path));
        item->setSize(size.isValid() ? size : QSizeF(item->implicitWidth(), item->implicitHeight()));
        return item;
    }
};
} // namespace

// The home page's pictures drawn through the cache: size from the file and its density, pixels at
// the item's size, tint switches served from the cache, bad sources drawn as nothing.
class CachedPictureTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_picture;
    const QColor m_dark = QColor::fromRgba(0xFF373737);
    const QColor m_shade = QColor::fromRgba(0x15000000);

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // 90 × 45, opaque green: a third of it is 30 × 15.
        QImage picture(90, 45, QImage::Format_ARGB32);
        picture.fill(QColor(0, 160, 0));
        m_picture = m_dir.filePath("map.png");
        QVERIFY(picture.save(m_picture));
    }

    void init() { AppServices::pictureCache().clear(); }

    void tintedImageDrawsTheTint() {
        Stage stage;
        auto* map = stage.add<TintedImage>(m_picture);
        map->setDensity(3);
        map->setSize(QSizeF(map->implicitWidth(), map->implicitHeight()));
        QCOMPARE(QSizeF(map->implicitWidth(), map->implicitHeight()), QSizeF(30, 15));
        map->setTint(m_dark);
        QVERIFY(QTest::qWaitFor([&] { return map->isLoaded(); }));
        const qreal ratio = stage.window.effectiveDevicePixelRatio();
        QCOMPARE(map->image().size(), (QSizeF(30, 15) * ratio).toSize());
        QCOMPARE(pixel(map->image(), {5, 5}), m_dark);

        // On screen: the tint over the window's white.
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_COMPARE(pixel(stage.window.grabWindow(), QPoint(15, 7) * ratio), m_dark);
    }

    // Connect, disconnect, connect: the second time each tint comes from the cache as it was.
    void tintSwitchesReuseThePixels() {
        Stage stage;
        auto* map = stage.add<TintedImage>(m_picture);
        map->setTint(m_dark);
        QVERIFY(QTest::qWaitFor([&] { return map->isLoaded(); }));
        const qint64 disconnected = map->image().cacheKey();
        map->setTint(m_shade);
        QVERIFY(QTest::qWaitFor([&] { return map->image().cacheKey() != disconnected; }));
        const qint64 connected = map->image().cacheKey();
        QVERIFY(qAbs(pixel(map->image(), {5, 5}).alpha() - m_shade.alpha()) <= 1);
        map->setTint(m_dark);
        QVERIFY(QTest::qWaitFor([&] { return map->image().cacheKey() == disconnected; }));
        map->setTint(m_shade);
        QVERIFY(QTest::qWaitFor([&] { return map->image().cacheKey() == connected; }));
        QCOMPARE(AppServices::pictureCache().count(), 2);
    }

    // A bigger item gets pixels for its own size, not a stretched copy.
    void resizeMakesPixelsForTheNewSize() {
        Stage stage;
        auto* map = stage.add<TintedImage>(m_picture, QSizeF(30, 15));
        map->setTint(m_dark);
        QVERIFY(QTest::qWaitFor([&] { return map->isLoaded(); }));
        map->setSize(QSizeF(60, 30));
        const qreal ratio = stage.window.effectiveDevicePixelRatio();
        QVERIFY(QTest::qWaitFor([&] { return map->image().size() == (QSizeF(60, 30) * ratio).toSize(); }));
    }

    void circularPictureCutsTheCorners() {
        Stage stage;
        auto* logo = stage.add<CircularPicture>(m_picture, QSizeF(40, 40));
        QVERIFY(QTest::qWaitFor([&] { return logo->isLoaded(); }));
        const QImage image = logo->image();
        QCOMPARE(pixel(image, {image.width() / 2, image.height() / 2}), QColor(0, 160, 0));
        QCOMPARE(pixel(image, {0, 0}).alpha(), 0);
        QCOMPARE(pixel(image, {image.width() - 1, image.height() - 1}).alpha(), 0);
    }

    // Missing, unreadable or remote sources: no size, nothing drawn, no crash.
    void badSourcesDrawNothing_data() {
        QTest::addColumn<QUrl>("source");
        QTest::newRow("missing file") << QUrl::fromLocalFile(m_dir.filePath("missing.png"));
        QTest::newRow("remote") << QUrl("http://127.0.0.1:9/map.png");
        QTest::newRow("empty") << QUrl();
    }
    void badSourcesDrawNothing() {
        QFETCH(QUrl, source);
        Stage stage;
        auto* map = new TintedImage(stage.window.contentItem());
        map->setSize(QSizeF(30, 15));
        map->setTint(m_dark);
        map->setSource(source);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTest::qWait(50);
        QVERIFY(!map->isLoaded());
        QCOMPARE(map->implicitWidth(), 0.0);
        QCOMPARE(pixel(stage.window.grabWindow(), {10, 7}), QColor(Qt::white));
    }
};

NIMBREL_UI_TEST_MAIN(CachedPictureTest)
#include "cached_picture_test.moc"
