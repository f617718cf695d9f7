#include "platform/termination_signals.h"

// Windows has none of these signals; the end of the session reaches the program through Qt.
TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::onReadable() {
}
