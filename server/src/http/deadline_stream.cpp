/*
 * Reads and writes one connection's socket for the HTTP library, using poll-bounded waits and
 * buffering one recv at a time. startRequest sets the deadline for the whole request and marks
 * this stream as the calling thread's current one. waitForInput then caps each wait by both the
 * per-wait limit and that deadline, and it records when the deadline has passed.
 * currentRequestOutOfTime reports that flag through the thread-local pointer.
 */
#include "http/deadline_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace nimbrel::server {

namespace {

// The stream whose request this thread reads.
thread_local const DeadlineStream* tReading = nullptr;

// What the socket is ready for (the events asked, or a hang-up or error) within the time; 0 if nothing.
short waitFor(socket_t socket, short events, std::chrono::milliseconds time) {
    // The end is fixed once, so a retry after EINTR waits only for the time still left instead of
    // the full span again.
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
        pollfd entry{socket, events, 0};
        // Rounding up keeps a remainder such as 0.4 ms from becoming a 0 ms poll that returns at
        // once; an end already passed clamps to 0.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready >= 0 || errno != EINTR) {
            // revents may carry POLLHUP or POLLERR without the asked event, so a closed peer still
            // counts as ready and the following recv reports it.
            return ready > 0 ? entry.revents : 0;
        }
    }
}

// The numeric flags skip any name lookup; on failure, ip and port keep whatever the caller passed
// in.
void addressOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(),
                      service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

} // namespace

DeadlineStream::DeadlineStream(socket_t socket, std::chrono::milliseconds waitLimit)
    : m_socket(socket), m_waitLimit(waitLimit) {
}

DeadlineStream::~DeadlineStream() {
    // tReading is per thread, so only the registering thread sees this stream there; clearing it
    // keeps currentRequestOutOfTime from reading a destroyed stream on that thread.
    if (tReading == this) {
        tReading = nullptr;
    }
}

void DeadlineStream::startRequest(Clock::time_point deadline) {
    m_deadline = deadline;
    m_outOfTime = false;
    tReading = this;
}

bool DeadlineStream::currentRequestOutOfTime() {
    return tReading != nullptr && tReading->m_outOfTime;
}

bool DeadlineStream::waitForInput() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
    // A deadline that has already passed fails without polling and marks the request out of time.
    if (left.count() <= 0) {
        m_outOfTime = true;
        return false;
    }
    // Example: with 3 s left and a 5 s limit, the stream waits 3 s and, if no data comes, marks
    // the request out of time. With 3 s left and a 1 s limit, it waits 1 s and leaves the flag
    // false, an ordinary timeout.
    if (waitFor(m_socket, POLLIN, std::min(left, m_waitLimit)) != 0) {
        return true;
    }
    m_outOfTime = Clock::now() >= m_deadline;
    return false;
}

bool DeadlineStream::is_readable() const {
    // Bytes left over from an earlier recv are readable without touching the socket.
    return hasBufferedInput() || waitForInput();
}

bool DeadlineStream::is_writable() const {
    // Writes are bounded only by the wait limit, not by the request deadline; error or hang-up
    // bits make the socket unwritable even when POLLOUT is also set.
    const short ready = waitFor(m_socket, POLLOUT, m_waitLimit);
    return (ready & POLLOUT) != 0 && (ready & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
    // The socket is read only once the buffer is used up, so leftover bytes of a pipelined request
    // are served first.
    if (!hasBufferedInput()) {
        if (!waitForInput()) {
            return -1;
        }
        ssize_t received = 0;
        do {
            received = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0);
        } while (received < 0 && errno == EINTR);
        // A 0 for a closed peer or a -1 for an error passes straight to the library, and the
        // buffer is left untouched.
        if (received <= 0) {
            return received;
        }
        m_offset = 0;
        m_filled = static_cast<std::size_t>(received);
    }
    // Example: a 1000-byte recv followed by a 300-byte read returns 300 and leaves 700 bytes for
    // the next calls.
    const std::size_t count = std::min(size, m_filled - m_offset);
    std::memcpy(ptr, m_buffer.data() + m_offset, count);
    m_offset += count;
    return static_cast<ssize_t>(count);
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
    if (!is_writable()) {
        return -1;
    }
    ssize_t sent = 0;
    do {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a partial send is returned as is
        // for the library to continue.
        sent = ::send(m_socket, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, length, ip, port);
    }
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        addressOf(address, length, ip, port);
    }
}

} // namespace nimbrel::server
