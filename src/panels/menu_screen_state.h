#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One entry of the side menu as the view shows it: what it is (a MenuScreenState::Entry), its title
// and the glyph of its Material icon.
struct MenuEntry {
    Q_GADGET
    QML_VALUE_TYPE(menuEntry)
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    int id = 0;
    QString title;
    QString icon;
};

// The side menu: five entries, the log-out, and the drag that closes it.
class MenuScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList entries READ entriesForView CONSTANT)

public:
    enum class Entry { Recharge, Website, Contact, SharedWebsites, Questions };
    Q_ENUM(Entry)

    // An entry with what a tap on it does.
    struct Item {
        Entry id;
        QString title;
        QString icon;
        std::function<void()> action;
    };

    // A drag that has moved further than this to the left (logical pixels) closes the menu.
    static constexpr qreal kCloseDragDistance = 6;

    explicit MenuScreenState(QObject* parent = nullptr);

    [[nodiscard]] static const QList<Item>& items();
    // One MenuEntry per item, in order.
    [[nodiscard]] static QVariantList entriesForView();

    // Performs the entry's action; a number that is no entry does nothing.
    Q_INVOKABLE void open(int entry);
    // "退出".
    Q_INVOKABLE void logout();
    // A horizontal drag on the panel has moved offsetX since it started.
    Q_INVOKABLE void dragMoved(qreal offsetX);

signals:
    void closeRequested();
};
