#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace rlottie {
class Animation;
}

// A looping Lottie animation from a file, drawn with rlottie at the item's size. It only ticks
// while it is visible and running, so an idle window stays idle.
class LottieAnimation : public QQuickPaintedItem {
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
    [[nodiscard]] int currentFrame() const { return m_frame; }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void runningChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void advance();
    void updateTicking();

    QUrl m_source;
    bool m_running = true;
    std::unique_ptr<rlottie::Animation> m_animation;
    size_t m_frameCount = 0;
    int m_frame = 0;
    QImage m_buffer;
    QTimer m_ticker;
};
