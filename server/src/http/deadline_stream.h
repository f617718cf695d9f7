#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace nimbrel::server {

// One connection's socket as the library reads requests from it, with a deadline for each whole
// request: a client that sends a byte now and then cannot keep a worker longer than that.
class DeadlineStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // waitLimit bounds each single wait for data and for room to write, as the library's timeouts do.
    DeadlineStream(socket_t socket, std::chrono::milliseconds waitLimit);
    ~DeadlineStream() override;
    DeadlineStream(const DeadlineStream&) = delete;
    DeadlineStream& operator=(const DeadlineStream&) = delete;

    // The next request must be read completely by then.
    void startRequest(Clock::time_point deadline);
    // The request being read ran past its deadline.
    [[nodiscard]] bool outOfTime() const { return m_outOfTime; }
    // The same for the request the calling thread reads now, for the error handler, which sees the
    // request but not its stream.
    [[nodiscard]] static bool currentRequestOutOfTime();
    // Bytes of a following request already read from the socket.
    [[nodiscard]] bool hasBufferedInput() const { return m_offset < m_filled; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

private:
    // Waits for input until the earlier of the wait limit and the deadline.
    bool waitForInput() const;

    socket_t m_socket;
    std::chrono::milliseconds m_waitLimit;
    Clock::time_point m_deadline = Clock::time_point::max();
    mutable bool m_outOfTime = false;
    std::array<char, 4096> m_buffer{};
    std::size_t m_offset = 0;
    std::size_t m_filled = 0;
};

} // namespace nimbrel::server
