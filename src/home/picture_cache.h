#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Finished pictures by file, shape, tint and pixel size. Connecting and disconnecting switch the
// map between two tints: both stay here, so a switch neither decodes nor tints again. Used from the
// GUI thread only; the services hold the one the client uses.
class PictureCache {
public:
    enum class Shape { Tinted, Circle };

    // What the pictures may hold in all; the least recently used go first beyond it.
    static constexpr qsizetype kBudgetBytes = 4 * 1024 * 1024;

    // The picture made or found; null when the file is missing or unreadable (not kept).
    [[nodiscard]] QImage picture(const QString& path, Shape shape, const QColor& tint, const QSize& size);
    [[nodiscard]] qsizetype count() const { return m_pictures.count(); }
    void clear() { m_pictures.clear(); }

private:
    // QCache counts in kibibytes so a budget of a few MiB stays far from its int limit.
    QCache<QString, QImage> m_pictures{static_cast<qsizetype>(kBudgetBytes / 1024)};
};
