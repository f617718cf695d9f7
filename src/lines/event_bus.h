#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

// Typed broadcast events. A fire returns at once; the subscribers of that moment get the event
// later on the event loop, in the order of firing. A subscription ends when its owner is destroyed.
class EventBus : public QObject {
    Q_OBJECT

public:
    explicit EventBus(QObject* parent = nullptr);

    template <typename Event> void subscribe(QObject* owner, std::function<void(const Event&)> handler) {
        addSubscription(std::type_index(typeid(Event)), owner, [handler = std::move(handler)](const void* event) {
            handler(*static_cast<const Event*>(event));
        });
    }

    template <typename Event> void fire(Event event) {
        enqueue(std::type_index(typeid(Event)), std::make_shared<const Event>(std::move(event)));
    }

    void unsubscribe(QObject* owner);

private:
    struct Subscription {
        quint64 id;
        std::type_index type;
        QPointer<QObject> owner;
        std::function<void(const void*)> deliver;
    };
    struct Pending {
        std::shared_ptr<const void> event;
        std::vector<quint64> recipients;
    };

    void addSubscription(std::type_index type, QObject* owner, std::function<void(const void*)> deliver);
    void enqueue(std::type_index type, std::shared_ptr<const void> event);
    void deliverPending();

    std::vector<Subscription> m_subscriptions;
    std::deque<Pending> m_pending;
    quint64 m_nextId = 1;
    bool m_deliveryScheduled = false;
};
