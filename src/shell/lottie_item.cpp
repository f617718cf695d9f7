#include "shell/lottie_item.h"

#include "shell/log.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <rlottie.h>

#include <cmath>
#include <cstring>

namespace {
// Frames go to the scene graph in tiles: mostly a small part of an animation moves, and only the
// tiles it touches are drawn again.
constexpr int kTileSize = 64;

QList<QRect> tilesOf(QSize size) {
    QList<QRect> tiles;
    for (int y = 0; y < size.height(); y += kTileSize) {
        for (int x = 0; x < size.width(); x += kTileSize)
            tiles.append(QRect(x, y, kTileSize, kTileSize).intersected(QRect(QPoint(0, 0), size)));
    }
    return tiles;
}

// Whether a tile holds the same pixels in two frames of the same size and format.
bool sameTile(const QImage& a, const QImage& b, const QRect& tile) {
    const auto bytes = static_cast<size_t>(tile.width()) * 4;
    const auto offset = static_cast<size_t>(tile.x()) * 4;
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        if (std::memcmp(a.constScanLine(y) + offset, b.constScanLine(y) + offset, bytes) != 0)
            return false;
    }
    return true;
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
    if (due == m_frame)
        return;
    m_frame = due;
    if (!renderFrame(m_frame, m_next))
        return;
    if (m_next.size() != m_shown.size())
        return showFrame();
    // Many animations hold still for a while and move only in part: a frame costs a redraw of
    // the tiles that changed, if any.
    const QList<QRect> tiles = tilesOf(m_shown.size());
    bool changed = false;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (!sameTile(m_next, m_shown, tiles.at(i))) {
            m_changedTiles[static_cast<size_t>(i)] = true;
            changed = true;
        }
    }
    if (!changed)
        return;
    std::swap(m_next, m_shown);
    ++m_drawnFrames;
    update();
}

void LottieAnimation::showFrame() {
    if (!renderFrame(m_frame, m_shown))
        m_shown = QImage();
    m_changedTiles.assign(static_cast<size_t>(tilesOf(m_shown.size()).size()), true);
    m_tilesRebuilt = true;
    ++m_drawnFrames;
    update();
}

bool LottieAnimation::renderFrame(int frame, QImage& image) {
    const QSize size = QSizeF(width(), height()).toSize();
    if (!m_animation || size.isEmpty())
        return false;
    if (image.size() != size)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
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
    const QList<QRect> tiles = tilesOf(m_shown.size());
    QSGNode* root = oldNode;
    if (!root || m_tilesRebuilt) {
        delete root;
        root = new QSGNode;
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            QSGImageNode* tile = window()->createImageNode();
            tile->setOwnsTexture(true);
            root->appendChildNode(tile);
        }
        m_changedTiles.assign(static_cast<size_t>(tiles.size()), true);
        m_tilesRebuilt = false;
    }
    size_t index = 0;
    for (QSGNode* child = root->firstChild(); child; child = child->nextSibling(), ++index) {
        if (!m_changedTiles[index])
            continue;
        auto* tile = static_cast<QSGImageNode*>(child);
        const QRect area = tiles.at(static_cast<qsizetype>(index));
        tile->setTexture(window()->createTextureFromImage(m_shown.copy(area)));
        // One image pixel to one item unit, as the frame was rendered.
        tile->setRect(area);
        m_changedTiles[index] = false;
    }
    return root;
}
