#include "shell/lottie_item.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <rlottie.h>

namespace {
// One red square that never moves, 60 frames at 60 per second.
constexpr char kStillAnimation[] =
    R"({"v":"5.5.2","fr":60,"ip":0,"op":60,"w":100,"h":100,"layers":[{"ty":1,"ind":1,"ip":0,"op":60,"st":0,)"
    R"("sw":100,"sh":100,"sc":"#ff0000","ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[50,50,0]},)"
    R"("a":{"a":0,"k":[50,50,0]},"s":{"a":0,"k":[100,100,100]}}}]})";

constexpr int kOffset = 20;

// A window of its own with one animation in it, offscreen.
struct Stage {
    QQuickWindow window;
    LottieAnimation* animation = new LottieAnimation(window.contentItem());
    explicit Stage(const QString& file) {
        window.resize(300, 300);
        animation->setSize(QSizeF(250, 250));
        // Off the window's corner, so a part drawn without the item's position shows.
        animation->setPosition(QPointF(kOffset, kOffset));
        animation->setSource(QUrl::fromLocalFile(file));
        window.show();
    }
};

QString failureAnimation() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets/load/ques.json");
}

// The frame as rlottie renders it on its own.
QImage renderedFrame(const QString& file, int frame, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto animation = rlottie::Animation::loadFromFile(file.toStdString());
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(size.width()),
                             static_cast<size_t>(size.height()), static_cast<size_t>(image.bytesPerLine()));
    animation->renderSync(static_cast<size_t>(frame), surface);
    return image;
}
} // namespace

// The loading screen's animations: they draw only frames that change and stop while nobody can
// see them, so a window left on the failure view costs little.
class LottieAnimationTest : public QObject {
    Q_OBJECT

private slots:
    void movingAnimationDrawsItsFrames() {
        Stage stage(failureAnimation());
        QVERIFY(stage.animation->isLoaded());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        const int drawn = stage.animation->drawnFrames();
        QTRY_VERIFY(stage.animation->drawnFrames() > drawn + 5);
    }

    void stillFramesAreNotDrawnAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("still.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kStillAnimation);
        file.close();
        Stage stage(file.fileName());
        QVERIFY(stage.animation->isLoaded());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(stage.animation->isTicking());
        const int drawn = stage.animation->drawnFrames();
        // The clock moves on through the frames, none of them is drawn.
        QTRY_VERIFY(stage.animation->currentFrame() > 10);
        QCOMPARE(stage.animation->drawnFrames(), drawn);
    }

    void stopsWhileNobodySeesIt() {
        Stage stage(failureAnimation());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(stage.animation->isTicking());

        stage.window.showMinimized();
        QTRY_VERIFY(!stage.animation->isTicking());
        const int frame = stage.animation->currentFrame();
        QTest::qWait(100);
        QCOMPARE(stage.animation->currentFrame(), frame);
        stage.window.showNormal();
        QTRY_VERIFY(stage.animation->isTicking());

        stage.window.hide();
        QVERIFY(!stage.animation->isTicking());
        stage.window.show();
        QVERIFY(stage.animation->isTicking());

        stage.animation->setVisible(false);
        QVERIFY(!stage.animation->isTicking());
        stage.animation->setVisible(true);
        QVERIFY(stage.animation->isTicking());

        stage.animation->setRunning(false);
        QVERIFY(!stage.animation->isTicking());
        stage.animation->setRunning(true);
        QVERIFY(stage.animation->isTicking());
    }

    // After the first round the frames are replayed from what changed between them: they must
    // still be the frames rlottie renders, also after a resize makes the round be learnt again.
    void laterRoundsShowTheRenderedFrames() {
        Stage stage(failureAnimation());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        for (const QSize size : {QSize(250, 250), QSize(173, 201)}) {
            stage.animation->setSize(size);
            stage.animation->setRunning(true);
            // Every frame of this animation moves, so each drawing steps at least one frame: more
            // drawings than one and a half rounds (120 frames) reach frames replayed.
            const int drawn = stage.animation->drawnFrames();
            QTRY_VERIFY_WITH_TIMEOUT(stage.animation->drawnFrames() > drawn + 180, 15'000);
            stage.animation->setRunning(false);
            const QImage expected = renderedFrame(failureAnimation(), stage.animation->currentFrame(), size);
            QCOMPARE(stage.animation->shownFrame(), expected);
            // And the window shows it: the tiles drawn again fit those left as they were.
            QImage composed(size, QImage::Format_ARGB32_Premultiplied);
            composed.fill(stage.window.color());
            QPainter(&composed).drawImage(0, 0, expected);
            stage.window.update();
            QTRY_COMPARE(stage.window.grabWindow()
                             .copy(QRect(QPoint(kOffset, kOffset), size))
                             .convertToFormat(composed.format()),
                         composed);
        }
    }

    void missingFileDrawsNothing() {
        Stage stage(QStringLiteral("/nonexistent/animation.json"));
        QVERIFY(!stage.animation->isLoaded());
        QVERIFY(!stage.animation->isTicking());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    }
};

QTEST_MAIN(LottieAnimationTest)
#include "lottie_animation_test.moc"
