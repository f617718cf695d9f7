#include "shell/lottie_item.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One red square that never moves, 60 frames at 60 per second.
constexpr char kStillAnimation[] =
    R"({"v":"5.5.2","fr":60,"ip":0,"op":60,"w":100,"h":100,"layers":[{"ty":1,"ind":1,"ip":0,"op":60,"st":0,)"
    R"("sw":100,"sh":100,"sc":"#ff0000","ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[50,50,0]},)"
    R"("a":{"a":0,"k":[50,50,0]},"s":{"a":0,"k":[100,100,100]}}}]})";

// A window of its own with one animation in it, offscreen.
struct Stage {
    QQuickWindow window;
    LottieAnimation* animation = new LottieAnimation(window.contentItem());
    explicit Stage(const QString& file) {
        window.resize(300, 300);
        animation->setSize(QSizeF(250, 250));
        animation->setSource(QUrl::fromLocalFile(file));
        window.show();
    }
};

QString failureAnimation() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/assets/load/ques.json");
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

    void missingFileDrawsNothing() {
        Stage stage(QStringLiteral("/nonexistent/animation.json"));
        QVERIFY(!stage.animation->isLoaded());
        QVERIFY(!stage.animation->isTicking());
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    }
};

QTEST_MAIN(LottieAnimationTest)
#include "lottie_animation_test.moc"
