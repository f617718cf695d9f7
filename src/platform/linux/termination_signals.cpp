/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. The handler writes the signal number as one
 * byte into one end of a socket pair. A QSocketNotifier on the other end wakes the event loop,
 * which reads the byte and emits received.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler may only write to a descriptor; the event loop reads the other end.
int pipeEnds[2] = {-1, -1};

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        sigaction(signalNumber, &action, nullptr);
}

void onSignal(int signalNumber) {
    const char number = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &number, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    setHandler(onSignal);
}

TerminationSignals::~TerminationSignals() {
    if (m_notifier == nullptr)
        return;
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::onReadable() {
    char number = 0;
    if (::read(pipeEnds[1], &number, 1) != 1)
        return;
    // Handlers are reset after the first signal, so a second one takes the default action at once.
    setHandler(SIG_DFL);
    emit received(number);
}
