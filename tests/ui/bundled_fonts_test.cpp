/*
 * Checks per data row that a bundled font family is registered, that a 24-pixel raw font resolves
 * to that same family rather than a fallback, and that one character maps to exactly one glyph
 * with a non-empty outline.
 */
#include "support/test_main.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

// The fonts bundled in the resources are registered from the resource's own bytes: every family is
// known and draws its glyphs.
class BundledFontsTest : public QObject {
    Q_OBJECT

private slots:
    void familiesDrawTheirGlyphs_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<uint>("character");
        QTest::newRow("icons") << "Material Icons" << 0xe8b6u;
        QTest::newRow("design icons") << "Material Design Icons" << 64676u;
        QTest::newRow("title") << "Pacifico" << uint('N');
    }
    void familiesDrawTheirGlyphs() {
        QFETCH(QString, family);
        QFETCH(uint, character);
        QVERIFY(QFontDatabase::families().contains(family));
        QFont font(family);
        font.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(font);
        // Comparing the raw font's family catches a silent substitution by another font.
        QCOMPARE(raw.familyName(), family);
        QVERIFY(raw.supportsCharacter(character));
        const QList<quint32> glyphs =
            raw.glyphIndexesForString(QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1));
        QCOMPARE(glyphs.size(), 1);
        QVERIFY(!raw.pathForGlyph(glyphs.first()).isEmpty());
    }
};

NIMBREL_UI_TEST_MAIN(BundledFontsTest)
#include "bundled_fonts_test.moc"
