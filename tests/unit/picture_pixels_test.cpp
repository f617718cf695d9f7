/*
 * Checks the picture helpers in picture_pixels (tinting, cutting to a circle, loading at a given
 * size, reading a file's size) and the shared PictureCache reached through AppServices.
 * initTestCase writes two files into a temporary folder that lives as long as the test object: a
 * 60 × 30 PNG made by twoHalves, and a file with a .png name that holds only text. init empties
 * the shared cache before every test, so each test's count() checks see only that test's entries.
 * The helpers pixel and near compare colours after undoing premultiplication, within a tolerance.
 */
#include "home/picture_cache.h"
#include "home/picture_pixels.h"
#include "shell/app_services.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Unpremultiplied colour of one pixel, for comparing against what the eye sees.
QColor pixel(const QImage& image, int x, int y) {
    // The results are premultiplied, and pixel() on such an image returns premultiplied channels,
    // so converting to plain ARGB32 first gives back the colour as drawn.
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

// Alpha is always compared within the tolerance. The colour channels are checked only when the
// expected alpha is above 32; for an expected colour of (0, 0, 0, 10), only alpha is checked.
bool near(const QColor& actual, const QColor& expected, int tolerance) {
    // Colour channels of a nearly transparent pixel carry no information once premultiplied.
    const bool compareColour = expected.alpha() > 32;
    return qAbs(actual.alpha() - expected.alpha()) <= tolerance &&
           (!compareColour || (qAbs(actual.red() - expected.red()) <= tolerance &&
                               qAbs(actual.green() - expected.green()) <= tolerance &&
                               qAbs(actual.blue() - expected.blue()) <= tolerance));
}

// 60 × 30: the left half opaque red, the right half half-transparent blue.
QImage twoHalves() {
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Source mode writes each colour exactly as given, alpha included, instead of blending it with
    // what is already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 30, 30, QColor(255, 0, 0));
    painter.fillRect(30, 0, 30, 30, QColor(0, 0, 255, 128));
    return image;
}
} // namespace

class PicturePixelsTest : public QObject {
    Q_OBJECT

private:
    // Kept for the whole test run, so the files written in initTestCase stay available to every
    // test.
    QTemporaryDir m_dir;
    QString m_picture;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath("halves.png");
        QVERIFY(twoHalves().save(m_picture));
        QFile notAPicture(m_dir.filePath("text.png"));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly));
        // The name ends in .png but the bytes are plain text, so loading has to fail because of
        // the content, not because of the name.
        notAPicture.write("not a picture at all");
    }

    // The cache is one shared instance for the whole process, and several tests assert exact
    // counts, so it is emptied before each test.
    void init() { AppServices::pictureCache().clear(); }

    // The two tints the home page uses, and the edge cases of alpha.
    void tintTakesColourKeepsAlpha_data() {
        QTest::addColumn<QColor>("source");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("expected");
        // ARGB with full alpha and each colour channel at 0x37, which is 55.
        const QColor darkSurface = QColor::fromRgba(0xFF373737);
        // Black with alpha 0x15, which is 21.
        const QColor connectedShade = QColor::fromRgba(0x15000000);
        QTest::newRow("opaque, dark surface") << QColor(255, 0, 0) << darkSurface << darkSurface;
        QTest::newRow("half alpha, dark surface")
            << QColor(0, 0, 255, 128) << darkSurface << QColor(0x37, 0x37, 0x37, 128);
        QTest::newRow("opaque, connected shade") << QColor(255, 0, 0) << connectedShade << connectedShade;
        QTest::newRow("half alpha, connected shade")
            << QColor(0, 0, 255, 128) << connectedShade << QColor(0, 0, 0, 10);
        QTest::newRow("transparent stays so")
            << QColor(Qt::transparent) << darkSurface << QColor(Qt::transparent);
        QTest::newRow("transparent tint hides all")
            << QColor(255, 0, 0) << QColor(Qt::transparent) << QColor(Qt::transparent);
    }
    void tintTakesColourKeepsAlpha() {
        QFETCH(QColor, source);
        QFETCH(QColor, tint);
        QFETCH(QColor, expected);
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(source);
        const QImage result = picture_pixels::tinted(picture, tint);
        QCOMPARE(result.size(), QSize(3, 2));
        // Whatever the source format, the result is premultiplied ARGB32.
        QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                QVERIFY2(near(pixel(result, x, y), expected, 1),
                         qPrintable(pixel(result, x, y).name(QColor::HexArgb)));
        }
    }

    // Square and wide pictures: the circle is centred and as large as the shorter side.
    void circleCutsTheCorners_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<QList<QPoint>>("outside");
        QTest::newRow("square") << QSize(20, 20) << QPoint(10, 10)
                                << QList<QPoint>{{0, 0}, {19, 0}, {0, 19}, {19, 19}};
        // The circle is 20 across, centred at (20, 10), so it spans x 10 to 30. (2, 10) and (37,
        // 10) fall outside it at the sides; (10, 1) is √(100 + 81) ≈ 13.5 from the centre and (30,
        // 18) is √(100 + 64) ≈ 12.8, both more than the radius of 10.
        QTest::newRow("wide") << QSize(40, 20) << QPoint(20, 10)
                              << QList<QPoint>{{2, 10}, {37, 10}, {10, 1}, {30, 18}};
    }
    void circleCutsTheCorners() {
        QFETCH(QSize, size);
        QFETCH(QPoint, inside);
        QFETCH(QList<QPoint>, outside);
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        const QImage result = picture_pixels::cutToCircle(picture);
        QCOMPARE(result.size(), size);
        // The centre is compared exactly, with no tolerance: the cut changes only what lies
        // outside the circle.
        QCOMPARE(pixel(result, inside.x(), inside.y()), QColor(10, 200, 30));
        for (const QPoint& point : outside)
            QCOMPARE(pixel(result, point.x(), point.y()).alpha(), 0);
    }

    // Read at the asked size, straight from the file; bad files give nothing, never a crash.
    void loadAtDisplaySize() {
        QCOMPARE(picture_pixels::pictureSize(m_picture), QSize(60, 30));
        // Each side is a third of the file's 60 × 30.
        const QImage third = picture_pixels::loadPicture(m_picture, QSize(20, 10));
        QCOMPARE(third.size(), QSize(20, 10));
        QCOMPARE(third.format(), QImage::Format_ARGB32_Premultiplied);
        // After scaling, the red half covers x 0 to 9. Points 4 and 16 sit well away from the seam
        // at x 10, where scaling mixes the halves; the tolerance of 2 allows for resampling.
        QVERIFY(near(pixel(third, 4, 5), QColor(255, 0, 0), 2));
        QVERIFY(near(pixel(third, 16, 5), QColor(0, 0, 255, 128), 2));
    }
    void badFilesGiveNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("missing") << "missing.png" << QSize(20, 10);
        QTest::newRow("not a picture") << "text.png" << QSize(20, 10);
        // The file itself is fine here; only the requested size is empty.
        QTest::newRow("empty size") << "halves.png" << QSize(0, 10);
    }
    void badFilesGiveNothing() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QVERIFY(picture_pixels::loadPicture(m_dir.filePath(name), size).isNull());
        QVERIFY(AppServices::pictureCache()
                    .picture(m_dir.filePath(name), PictureCache::Shape::Tinted, Qt::black, size)
                    .isNull());
        // Failed loads are not stored, so the cache stays empty.
        QCOMPARE(AppServices::pictureCache().count(), 0);
        // halves.png is a readable picture, so its size is valid and is not checked here.
        if (name != "halves.png")
            QVERIFY(!picture_pixels::pictureSize(m_dir.filePath(name)).isValid());
    }

    // A key is (file, shape, tint, size): the same key gives the very same pixels back; any other
    // part makes new ones. A circle has no tint, so its tint does not matter.
    void cacheKeepsEachVariantOnce() {
        PictureCache& cache = AppServices::pictureCache();
        using Shape = PictureCache::Shape;
        const QColor dark = QColor::fromRgba(0xFF373737);
        const QColor shade = QColor::fromRgba(0x15000000);
        const QImage disconnected = cache.picture(m_picture, Shape::Tinted, dark, QSize(20, 10));
        const QImage connected = cache.picture(m_picture, Shape::Tinted, shade, QSize(20, 10));
        QVERIFY(!disconnected.isNull() && !connected.isNull());
        // cacheKey identifies an image's pixel data, so equal keys mean the same stored pixels
        // were handed back and different keys mean separate images.
        QVERIFY(disconnected.cacheKey() != connected.cacheKey());
        QCOMPARE(cache.picture(m_picture, Shape::Tinted, dark, QSize(20, 10)).cacheKey(),
                 disconnected.cacheKey());
        QCOMPARE(cache.picture(m_picture, Shape::Tinted, shade, QSize(20, 10)).cacheKey(),
                 connected.cacheKey());
        QVERIFY(cache.picture(m_picture, Shape::Tinted, dark, QSize(40, 20)).cacheKey() !=
                disconnected.cacheKey());
        const QImage round = cache.picture(m_picture, Shape::Circle, dark, QSize(20, 10));
        // The circle made with the dark tint is returned for the shade tint as well.
        QCOMPARE(cache.picture(m_picture, Shape::Circle, shade, QSize(20, 10)).cacheKey(), round.cacheKey());
        // Two tints at 20 × 10, the dark tint at 40 × 20, and one circle make four entries.
        QCOMPARE(cache.count(), 4);
    }

    // Beyond its budget the cache lets the oldest go; a picture larger than the budget is still
    // made, just not kept.
    void cacheStaysWithinBudget() {
        PictureCache& cache = AppServices::pictureCache();
        // 1100 × 1000 × 4 = 4,400,000 bytes.
        const QSize large(1100, 1000); // about 4.2 MiB at 4 bytes a pixel
        QVERIFY(large.width() * large.height() * 4 > PictureCache::kBudgetBytes);
        QCOMPARE(cache.picture(m_picture, PictureCache::Shape::Tinted, Qt::black, large).size(), large);
        // The oversized picture was returned at full size but not stored.
        QCOMPARE(cache.count(), 0);
        // Widths 500 to 900 at a height of 500 come to 1.0 + 1.2 + 1.4 + 1.6 + 1.8 = 7.0 million
        // bytes. That is more than the 4.4 million shown to exceed the budget, so at least one of
        // these must be dropped.
        for (int width = 500; width < 1000; width += 100)
            QVERIFY(!cache.picture(m_picture, PictureCache::Shape::Tinted, Qt::black, QSize(width, 500))
                         .isNull());
        QVERIFY(cache.count() < 5);
    }
};

QTEST_GUILESS_MAIN(PicturePixelsTest)
#include "picture_pixels_test.moc"
