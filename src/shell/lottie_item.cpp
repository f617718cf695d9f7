#include "shell/lottie_item.h"

#include "shell/log.h"

#include <QPainter>

#include <rlottie.h>

LottieAnimation::LottieAnimation(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(&m_ticker, &QTimer::timeout, this, &LottieAnimation::advance);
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
    m_frame = 0;
    if (m_animation) {
        const double rate = m_animation->frameRate();
        m_ticker.setInterval(rate > 0 ? static_cast<int>(1000.0 / rate) : 33);
    }
    updateTicking();
    update();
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
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
}

void LottieAnimation::updateTicking() {
    const bool shouldTick = m_running && m_animation && m_frameCount > 1 && isVisible() && window();
    if (shouldTick && !m_ticker.isActive())
        m_ticker.start();
    else if (!shouldTick)
        m_ticker.stop();
}

void LottieAnimation::advance() {
    m_frame = static_cast<int>((static_cast<size_t>(m_frame) + 1) % m_frameCount);
    update();
}

void LottieAnimation::paint(QPainter* painter) {
    if (!m_animation || width() <= 0 || height() <= 0)
        return;
    const QSize size = QSizeF(width(), height()).toSize();
    if (m_buffer.size() != size)
        m_buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_buffer.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(m_buffer.bits()), static_cast<size_t>(size.width()),
                             static_cast<size_t>(size.height()),
                             static_cast<size_t>(m_buffer.bytesPerLine()));
    m_animation->renderSync(static_cast<size_t>(m_frame), surface);
    painter->drawImage(QPointF(0, 0), m_buffer);
}
