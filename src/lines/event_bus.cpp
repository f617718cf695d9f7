/*
 * Keeps subscriptions in a vector with rising ids and queues fired events. enqueue fixes the
 * recipient ids at fire time and schedules a zero-delay delivery, and that delivery drains the
 * whole queue, including events that handlers fire during it.
 */
#include "lines/event_bus.h"

#include <QTimer>

#include <algorithm>

EventBus::EventBus(QObject* parent) : QObject(parent) {
}

void EventBus::addSubscription(std::type_index type, QObject* owner,
                               std::function<void(const void*)> deliver) {
    // Ids start at 1 and only grow, so an id is never reused for a later subscription while a
    // queued event still names it.
    m_subscriptions.push_back({m_nextId++, type, owner, std::move(deliver)});
}

void EventBus::unsubscribe(QObject* owner) {
    std::erase_if(m_subscriptions, [owner](const Subscription& s) { return s.owner == owner; });
}

void EventBus::enqueue(std::type_index type, std::shared_ptr<const void> event) {
    Pending pending{std::move(event), {}};
    for (const Subscription& s : m_subscriptions) {
        // Recipients are fixed here, so a subscriber added after this fire does not get this
        // event.
        if (s.type == type && !s.owner.isNull())
            pending.recipients.push_back(s.id);
    }
    m_pending.push_back(std::move(pending));
    if (!m_deliveryScheduled) {
        m_deliveryScheduled = true;
        QTimer::singleShot(0, this, &EventBus::deliverPending);
    }
}

void EventBus::deliverPending() {
    // The flag is cleared first, so an event fired from a handler schedules another pass; that
    // pass finds the queue already drained by this loop.
    m_deliveryScheduled = false;
    while (!m_pending.empty()) {
        const Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        for (quint64 id : pending.recipients) {
            // Looked up each time: a handler may end other subscriptions, or its owner may be gone.
            auto it = std::find_if(m_subscriptions.begin(), m_subscriptions.end(),
                                   [id](const Subscription& s) { return s.id == id; });
            if (it == m_subscriptions.end() || it->owner.isNull())
                continue;
            // The function is copied before the call, because the handler may unsubscribe and
            // erase from m_subscriptions, which would invalidate it and destroy the function while
            // it runs.
            const auto deliver = it->deliver;
            deliver(pending.event.get());
        }
    }
    // Subscriptions whose owner was destroyed are dropped only here, after delivery, not when the
    // owner dies.
    std::erase_if(m_subscriptions, [](const Subscription& s) { return s.owner.isNull(); });
}
