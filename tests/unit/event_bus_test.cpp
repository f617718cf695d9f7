/*
 * Checks that EventBus delivers each fired event later, from the event loop, and never inside fire
 * itself. Events arrive in the order they were fired, and only to handlers subscribed to that
 * event's type. A subscription lasts only as long as its owner QObject. The set of receivers is
 * fixed when an event is fired. A handler may unsubscribe other owners or fire events of its own.
 * Each case builds its own bus, except the last, which uses the shared bus from AppServices.
 */
#include "lines/event_bus.h"
#include "lines/line_select_event.h"
#include "shell/app_services.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {
// A local event type that carries only a name, so cases can tell deliveries apart, check their
// order, and keep them separate from LineSelectEvent subscribers.
struct NamedEvent {
    QString name;
};
} // namespace

class EventBusTest : public QObject {
    Q_OBJECT

private slots:
    // The plain QCOMPARE right after the two fires proves that fire only queues the events,
    // because no handler has run yet. QTRY_COMPARE then spins the event loop until both events
    // arrive, with "first" still ahead of "second".
    void deliversAfterTheFiringCodeInFiringOrder() {
        EventBus bus;
        QObject owner;
        QStringList received;
        bus.subscribe<NamedEvent>(&owner, [&received](const NamedEvent& e) { received.append(e.name); });

        bus.fire(NamedEvent{"first"});
        bus.fire(NamedEvent{"second"});
        received.append(QStringLiteral("firing code done"));
        QCOMPARE(received, QStringList{"firing code done"});

        QTRY_COMPARE(received, (QStringList{"firing code done", "first", "second"}));
    }

    void onlyTheSubscribedTypeArrives() {
        EventBus bus;
        QObject owner;
        int lineSelections = 0;
        QStringList names;
        // Both subscriptions share one owner but name different types, so each handler must see
        // only its own type.
        bus.subscribe<LineSelectEvent>(&owner,
                                       [&lineSelections](const LineSelectEvent&) { ++lineSelections; });
        bus.subscribe<NamedEvent>(&owner, [&names](const NamedEvent& e) { names.append(e.name); });

        bus.fire(NamedEvent{"a"});
        bus.fire(LineSelectEvent{});
        bus.fire(LineSelectEvent{});
        QTRY_COMPARE(lineSelections, 2);
        // Once both LineSelectEvents have been counted, names must still hold only "a", so neither
        // handler was called with the other type.
        QCOMPARE(names, QStringList{"a"});
    }

    void aSubscriptionEndsWithItsOwner() {
        EventBus bus;
        auto owner = std::make_unique<QObject>();
        QObject survivor;
        int ownerCalls = 0;
        int survivorCalls = 0;
        bus.subscribe<LineSelectEvent>(owner.get(), [&ownerCalls](const LineSelectEvent&) { ++ownerCalls; });
        bus.subscribe<LineSelectEvent>(&survivor,
                                       [&survivorCalls](const LineSelectEvent&) { ++survivorCalls; });

        // Fired while the owner lives, delivered after it is gone: nothing reaches it.
        bus.fire(LineSelectEvent{});
        // The owner is destroyed before the event loop runs, so the queued event is delivered only
        // after the owner is gone.
        owner.reset();
        // Waiting on the survivor proves the event was delivered, so the owner's zero count means
        // its subscription was dropped and not merely still pending.
        QTRY_COMPARE(survivorCalls, 1);
        QCOMPARE(ownerCalls, 0);
    }

    void aLateSubscriberMissesEarlierEvents() {
        EventBus bus;
        QObject early;
        QObject late;
        int earlyCalls = 0;
        int lateCalls = 0;
        bus.subscribe<LineSelectEvent>(&early, [&earlyCalls](const LineSelectEvent&) { ++earlyCalls; });
        bus.fire(LineSelectEvent{});
        // The late subscription is made after the fire but before delivery; lateCalls staying 0
        // shows that receivers are settled at fire time.
        bus.subscribe<LineSelectEvent>(&late, [&lateCalls](const LineSelectEvent&) { ++lateCalls; });

        QTRY_COMPARE(earlyCalls, 1);
        QCOMPARE(lateCalls, 0);
        bus.fire(LineSelectEvent{});
        QTRY_COMPARE(lateCalls, 1);
        QCOMPARE(earlyCalls, 2);
    }

    // The first handler unsubscribes the second during delivery; secondCalls staying 0 even for
    // the first event means the removal takes effect inside the same pass, with handlers run in
    // subscription order, while last still receives both events.
    void aHandlerMayEndOtherSubscriptions() {
        EventBus bus;
        QObject first;
        QObject second;
        QObject last;
        int secondCalls = 0;
        int lastCalls = 0;
        bus.subscribe<LineSelectEvent>(&first,
                                       [&bus, &second](const LineSelectEvent&) { bus.unsubscribe(&second); });
        bus.subscribe<LineSelectEvent>(&second, [&secondCalls](const LineSelectEvent&) { ++secondCalls; });
        bus.subscribe<LineSelectEvent>(&last, [&lastCalls](const LineSelectEvent&) { ++lastCalls; });

        bus.fire(LineSelectEvent{});
        bus.fire(LineSelectEvent{});
        QTRY_COMPARE(lastCalls, 2);
        QCOMPARE(secondCalls, 0);
    }

    void anEventFiredFromAHandlerComesAfterTheQueuedOnes() {
        EventBus bus;
        QObject owner;
        QStringList received;
        // While handling "a", the handler fires a new event; "b" is already queued, so the new
        // event must come after "b".
        bus.subscribe<NamedEvent>(&owner, [&](const NamedEvent& e) {
            received.append(e.name);
            if (e.name == QLatin1String("a"))
                bus.fire(NamedEvent{"from handler"});
        });
        bus.fire(NamedEvent{"a"});
        bus.fire(NamedEvent{"b"});
        QTRY_COMPARE(received, (QStringList{"a", "b", "from handler"}));
    }

    void firingWithoutSubscribersDoesNothing() {
        // The shared application bus is used here, so the fire before any subscription has no
        // receivers at all.
        EventBus& bus = AppServices::eventBus();
        bus.fire(LineSelectEvent{});
        // Nothing is kept for a subscriber that comes afterwards: it sees only the next fire.
        QObject owner;
        QStringList received;
        bus.subscribe<LineSelectEvent>(&owner,
                                       [&received](const LineSelectEvent&) { received.append("line"); });
        bus.subscribe<NamedEvent>(&owner, [&received](const NamedEvent& e) { received.append(e.name); });
        bus.fire(NamedEvent{"marker"});
        // Exactly ["marker"] means the earlier LineSelectEvent was neither kept nor replayed to
        // the subscriber that arrived afterwards.
        QTRY_COMPARE(received, QStringList{"marker"});
    }
};

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication, whose event loop carries the queued
// deliveries.
QTEST_GUILESS_MAIN(EventBusTest)
#include "event_bus_test.moc"
