#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace rlottie {
class Animation;
}

// A looping Lottie animation from a file, drawn with rlottie at the item's size. Frames follow the
// clock at the animation's own frame rate, and a frame that looks like the one on screen is not
// drawn again; of a frame only the part where frames change is. No painter in between. The first time
// round each frame is rendered and what changed from the frame before is kept (a few thousand
// pixels a frame for the loading screen's animations); later rounds replay those changes. It only ticks
// while it is visible and running in a window that is shown and not minimised, so an idle or hidden window
// stays idle.
class LottieAnimation : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY sourceChanged)

public:
    explicit LottieAnimation(QQuickItem* parent = nullptr);
    ~LottieAnimation() override;

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] bool isRunning() const { return m_running; }
    void setRunning(bool running);
    [[nodiscard]] bool isLoaded() const { return m_animation != nullptr; }
    // The animation's frame last shown, and whether it is moving on.
    [[nodiscard]] int currentFrame() const { return m_frame; }
    [[nodiscard]] bool isTicking() const { return m_ticker.isActive(); }
    // How many frames were handed to the scene graph: frames that look the same are not.
    [[nodiscard]] int drawnFrames() const { return m_drawnFrames; }
    // The frame last handed to the scene graph, at the item's size.
    [[nodiscard]] QImage shownFrame() const { return m_shown; }

signals:
    void sourceChanged();
    void runningChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    void advance();
    void updateTicking();
    void watchWindow(QQuickWindow* window);
    // Renders m_frame into the shown buffer and asks for a redraw.
    void showFrame();
    // Renders a frame into image at the item's size; false when there is nothing to draw.
    bool renderFrame(int frame, QImage& image);
    // Brings the shown buffer from the frame before to frame; returns the area that changed.
    QRect stepToFrame(int frame);
    // Renders frame into the shown buffer; returns the area that differs from what it held, or
    // nullopt when the frame could not be compared and was shown afresh.
    std::optional<QRect> renderAndCompare(int frame);
    // Keeps frame's change from the frame before, within the loop's memory budget.
    void remember(int frame, const QRect& area);
    // Widens the hole over area if needed; false when area is empty.
    bool markChanged(const QRect& area);

    // What a frame changes in the one before it, once the frame has been rendered.
    struct FrameChange {
        bool known = false;
        QRect area;
        QImage pixels;
    };

    QUrl m_source;
    bool m_running = true;
    std::unique_ptr<rlottie::Animation> m_animation;
    size_t m_frameCount = 0;
    double m_frameRate = 0;
    int m_frame = 0;
    // The frame the clock started from and the clock, both restarted when ticking resumes.
    int m_startFrame = 0;
    QElapsedTimer m_clock;
    // The frame on screen, and the one being rendered while the loop is learnt.
    QImage m_shown;
    QImage m_next;
    // Per frame of the loop: its change from the frame before; empty once over the budget.
    std::vector<FrameChange> m_loop;
    size_t m_knownFrames = 0;
    size_t m_loopBytes = 0;
    int m_drawnFrames = 0;
    // The scene graph shows the frame as a base image with a transparent hole and, over the hole,
    // a patch. Every change since the base was taken lies in the hole, so a frame hands over only
    // the patch; the hole grows (and the base is taken again) when a change reaches beyond it.
    QRect m_hole;
    bool m_baseStale = true;
    QTimer m_ticker;
    QPointer<QQuickWindow> m_watchedWindow;
};
