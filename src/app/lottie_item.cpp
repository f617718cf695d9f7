/*
 * A QML item that plays a Lottie animation by rendering frames with rlottie into images and
 * painting them. setSource loads the file and shows frame zero; a precise timer then advances
 * frames only while the item is running, visible and in a shown window and the animation has more
 * than one frame. Each tick derives the due frame from elapsed time, renders it into a spare
 * buffer and swaps it with the shown one, skipping redraws when pixels are unchanged.
 */
#include "app/lottie_item.h"

#include "app/log.h"

#include <QPainter>
#include <QQuickWindow>

#include <rlottie.h>

#include <cmath>
#include <cstring>

namespace {
// Whether two frames of the same size and format hold the same pixels.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    // Both images are 32 bits per pixel, so four bytes per pixel cover a row without comparing the
    // padding after it.
    const auto lineBytes = static_cast<size_t>(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), lineBytes) != 0)
            return false;
    }
    return true;
}
} // namespace

LottieAnimation::LottieAnimation(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Each tick asks the clock which frame is due, so a late tick never slows the animation.
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &LottieAnimation::advance);
    // Made with a parent already in a window, the scene change came before this class existed.
    watchWindow(window());
}

LottieAnimation::~LottieAnimation() = default;

void LottieAnimation::setSource(const QUrl& source) {
    if (m_source == source)
        return;
    m_source = source;
    m_animation = rlottie::Animation::loadFromFile(source.toLocalFile().toStdString());
    if (!m_animation)
        logLine(QStringLiteral("animation could not be loaded: ") + source.toLocalFile());
    // A failed load leaves zero frames, which keeps updateTicking from starting the timer.
    m_frameCount = m_animation ? m_animation->totalFrame() : 0;
    m_frameRate = m_animation && m_animation->frameRate() > 0 ? m_animation->frameRate() : 30;
    // The interval is floored and at least 1 ms: 30 fps gives 33 ms and 60 fps gives 16 ms.
    m_ticker.setInterval(std::max(1, static_cast<int>(std::floor(1000.0 / m_frameRate))));
    m_frame = 0;
    // Stopping first makes updateTicking restart the timer, which resets the clock and the start
    // frame for the new animation.
    m_ticker.stop();
    showFrame();
    updateTicking();
    emit sourceChanged();
}

void LottieAnimation::setRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    updateTicking();
    emit runningChanged();
}

void LottieAnimation::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    // A new window needs its visibility watched, since a hidden or minimised window stops the
    // ticking.
    if (change == ItemSceneChange)
        watchWindow(value.window);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
}

void LottieAnimation::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Frames are rendered at the item's size, so a resize needs a fresh render.
    if (newGeometry.size() != oldGeometry.size())
        showFrame();
}

void LottieAnimation::watchWindow(QQuickWindow* window) {
    // Drops the old window's connection so only the current window drives ticking.
    if (m_watchedWindow)
        disconnect(m_watchedWindow, &QWindow::visibilityChanged, this, nullptr);
    m_watchedWindow = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, [this] { updateTicking(); });
}

void LottieAnimation::updateTicking() {
    const QQuickWindow* shownIn = window();
    const bool windowShown =
        shownIn && shownIn->visibility() != QWindow::Hidden && shownIn->visibility() != QWindow::Minimized;
    const bool shouldTick = m_running && m_animation && m_frameCount > 1 && isVisible() && windowShown;
    if (shouldTick && !m_ticker.isActive()) {
        // Resume from the frame on screen.
        m_startFrame = m_frame;
        m_clock.start();
        m_ticker.start();
    } else if (!shouldTick) {
        m_ticker.stop();
    }
}

void LottieAnimation::advance() {
    // At 30 fps, 1500 ms elapsed gives 45 frames; from start frame 10 with 40 frames the due frame
    // is 55 % 40 = 15.
    const auto elapsedFrames =
        static_cast<qint64>(static_cast<double>(m_clock.elapsed()) * m_frameRate / 1000.0);
    const auto due = static_cast<int>((m_startFrame + elapsedFrames) % static_cast<qint64>(m_frameCount));
    if (due == m_frame)
        return;
    m_frame = due;
    if (!renderFrame(m_frame, m_next))
        return;
    // Many animations hold still for a while: such a frame costs no redraw.
    if (samePixels(m_next, m_shown))
        return;
    // After the swap the old image becomes the spare buffer, so a frame of the same size is
    // rendered without a new allocation.
    std::swap(m_next, m_shown);
    ++m_drawnFrames;
    update();
}

void LottieAnimation::showFrame() {
    if (!renderFrame(m_frame, m_shown))
        m_shown = QImage();
    ++m_drawnFrames;
    update();
}

bool LottieAnimation::renderFrame(int frame, QImage& image) {
    const QSize size = QSizeF(width(), height()).toSize();
    if (!m_animation || size.isEmpty())
        return false;
    // The buffer is reused when the size matches and cleared because rlottie draws over what is
    // there.
    if (image.size() != size)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The bytes per line are passed as the stride, so rows stay aligned even when Qt pads them.
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(size.width()),
                             static_cast<size_t>(size.height()), static_cast<size_t>(image.bytesPerLine()));
    m_animation->renderSync(static_cast<size_t>(frame), surface);
    return true;
}

void LottieAnimation::paint(QPainter* painter) {
    if (!m_shown.isNull())
        painter->drawImage(QPointF(0, 0), m_shown);
}
