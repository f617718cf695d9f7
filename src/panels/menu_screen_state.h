#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One entry of the side menu: its title, the glyph of its Material icon and what a tap does.
struct MenuItem {
    QString title;
    QString icon;
    std::function<void()> action;
};

// The side menu: five entries, the log-out, and the drag that closes it.
class MenuScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ itemsForView CONSTANT)

public:
    // A drag that has moved further than this to the left (logical pixels) closes the menu.
    static constexpr qreal kCloseDragDistance = 6;

    explicit MenuScreenState(QObject* parent = nullptr);

    [[nodiscard]] static const QList<MenuItem>& items();
    [[nodiscard]] static QVariantList itemsForView();

    // Performs the action of the first entry with this title; another title does nothing.
    Q_INVOKABLE void pushPage(const QString& title);
    // "退出".
    Q_INVOKABLE void logout();
    // A horizontal drag on the panel has moved offsetX since it started.
    Q_INVOKABLE void dragMoved(qreal offsetX);

signals:
    void closeRequested();
};
