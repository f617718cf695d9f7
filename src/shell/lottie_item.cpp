#include "shell/lottie_item.h"

#include "shell/log.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <rlottie.h>

#include <cmath>
#include <cstring>

namespace {
// Frames a tick steps through one by one; further behind, it goes straight to the due frame.
constexpr int kMaxStepsPerTick = 8;
// The most the learnt changes of a loop may take (the failure view's take about 3 MiB).
constexpr size_t kLoopBudgetBytes = size_t{6} << 20;

// An image node of parent at index (0: the base, 1: the patch), made if missing, showing image
// over area. A new node gets its texture before it is added: the renderer looks at it then.
void showImage(QQuickWindow* window, QSGNode* parent, int index, const QImage& image, const QRect& area) {
    const bool exists = parent->childCount() > index;
    auto* node = exists ? static_cast<QSGImageNode*>(parent->childAtIndex(index)) : window->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(window->createTextureFromImage(image));
    // One image pixel to one item unit, as the frame was rendered.
    node->setRect(area);
    if (!exists)
        parent->appendChildNode(node);
}

// The smallest rectangle outside which two frames of the same size and format are equal; empty
// when they are equal.
QRect changedArea(const QImage& before, const QImage& after) {
    const int width = after.width();
    const auto rowBytes = static_cast<size_t>(width) * 4;
    int top = -1;
    int bottom = -1;
    int left = width;
    int right = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        while (a[x] == b[x])
            ++x;
        left = std::min(left, x);
        x = width - 1;
        while (a[x] == b[x])
            --x;
        right = std::max(right, x);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
} // namespace

LottieAnimation::LottieAnimation(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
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
    m_frameCount = m_animation ? m_animation->totalFrame() : 0;
    m_frameRate = m_animation && m_animation->frameRate() > 0 ? m_animation->frameRate() : 30;
    m_ticker.setInterval(std::max(1, static_cast<int>(std::floor(1000.0 / m_frameRate))));
    m_frame = 0;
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
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
}

void LottieAnimation::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        showFrame();
}

void LottieAnimation::watchWindow(QQuickWindow* window) {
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
    const auto elapsedFrames =
        static_cast<qint64>(static_cast<double>(m_clock.elapsed()) * m_frameRate / 1000.0);
    const auto due = static_cast<int>((m_startFrame + elapsedFrames) % static_cast<qint64>(m_frameCount));
    if (due == m_frame || m_shown.isNull())
        return;
    const auto frameCount = static_cast<int>(m_frameCount);
    const int behind = (due - m_frame + frameCount) % frameCount;
    bool changed = false;
    if (behind > kMaxStepsPerTick) {
        // Far behind (the program was held up): straight to the due frame, learning nothing.
        m_frame = due;
        changed = markChanged(renderAndCompare(m_frame).value_or(QRect()));
    } else {
        // Frame by frame, so each change is known from the frame before.
        for (int step = 0; step < behind; ++step) {
            m_frame = (m_frame + 1) % frameCount;
            changed = markChanged(stepToFrame(m_frame)) || changed;
        }
    }
    if (!changed)
        return;
    ++m_drawnFrames;
    update();
}

bool LottieAnimation::markChanged(const QRect& area) {
    if (area.isEmpty())
        return false;
    if (!m_hole.contains(area)) {
        m_hole = m_hole.united(area);
        m_baseStale = true;
    }
    return true;
}

QRect LottieAnimation::stepToFrame(int frame) {
    if (!m_loop.empty()) {
        const FrameChange& change = m_loop[static_cast<size_t>(frame)];
        if (change.known) {
            const qsizetype rowBytes = static_cast<qsizetype>(change.area.width()) * 4;
            for (int y = 0; y < change.area.height(); ++y)
                std::memcpy(m_shown.scanLine(change.area.top() + y) +
                                static_cast<qsizetype>(change.area.left()) * 4,
                            change.pixels.constScanLine(y), static_cast<size_t>(rowBytes));
            return change.area;
        }
    }
    const std::optional<QRect> area = renderAndCompare(frame);
    // Not compared (the frame was shown afresh): nothing to learn of it.
    if (!area)
        return {};
    if (!m_loop.empty())
        remember(frame, *area);
    return *area;
}

std::optional<QRect> LottieAnimation::renderAndCompare(int frame) {
    if (!renderFrame(frame, m_next) || m_next.size() != m_shown.size()) {
        // Out of step with the frame on screen: start again from this frame.
        showFrame();
        return std::nullopt;
    }
    const QRect area = changedArea(m_shown, m_next);
    std::swap(m_next, m_shown);
    return area;
}

void LottieAnimation::remember(int frame, const QRect& area) {
    const auto bytes = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
    if (m_loopBytes + bytes > kLoopBudgetBytes) {
        // Changes all over the frame: rendering each frame costs less memory than keeping them.
        m_loop = {};
        return;
    }
    FrameChange& change = m_loop[static_cast<size_t>(frame)];
    change.known = true;
    change.area = area;
    if (!area.isEmpty())
        change.pixels = m_shown.copy(area);
    m_loopBytes += bytes;
    if (++m_knownFrames == m_loop.size())
        m_next = QImage(); // the whole loop is known: the second buffer is not needed again
}

void LottieAnimation::showFrame() {
    if (!renderFrame(m_frame, m_shown))
        m_shown = QImage();
    // A new source or size: the loop is learnt again.
    m_loop.assign(m_frameCount, FrameChange{});
    m_knownFrames = 0;
    m_loopBytes = 0;
    m_hole = QRect();
    m_baseStale = true;
    ++m_drawnFrames;
    update();
}

bool LottieAnimation::renderFrame(int frame, QImage& image) {
    const QSize size = QSizeF(width(), height()).toSize();
    if (!m_animation || size.isEmpty())
        return false;
    if (image.size() != size)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // rlottie clears the surface itself.
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(size.width()),
                             static_cast<size_t>(size.height()), static_cast<size_t>(image.bytesPerLine()));
    m_animation->renderSync(static_cast<size_t>(frame), surface);
    return true;
}

QSGNode* LottieAnimation::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    if (m_shown.isNull()) {
        delete oldNode;
        return nullptr;
    }
    QSGNode* root = oldNode ? oldNode : new QSGNode;
    if (!oldNode || m_baseStale) {
        // The base holds the frame without the hole; the patch over the hole holds the rest.
        QImage base = m_shown.copy();
        const auto rowBytes = static_cast<size_t>(m_hole.width()) * 4;
        for (int y = m_hole.top(); y <= m_hole.bottom(); ++y)
            std::memset(base.scanLine(y) + static_cast<qsizetype>(m_hole.left()) * 4, 0, rowBytes);
        showImage(window(), root, 0, base, QRect(QPoint(0, 0), m_shown.size()));
        m_baseStale = false;
    }
    // The patch node is there from the start: one added later to a node already on screen is
    // drawn without its parent's position by the software renderer.
    if (!m_hole.isEmpty()) {
        showImage(window(), root, 1, m_shown.copy(m_hole), m_hole);
    } else {
        QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        showImage(window(), root, 1, nothing, QRect());
    }
    return root;
}
