/*
 * Gives the process one BackendEvents object, created on first call.
 */
#include "backend/backend_events.h"

BackendEvents& BackendEvents::instance() {
    static BackendEvents events;
    return events;
}
