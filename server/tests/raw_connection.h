#pragma once

#include "test_server.h"

#include <chrono>
#include <string>
#include <string_view>

namespace nimbrel::server::testing {

// A plain TCP connection to a test server, for what an HTTP client would not do: send a request
// byte by byte, or come from another loopback address (any 127.x.y.z reaches 127.0.0.1).
class RawConnection {
public:
    RawConnection(int port, const std::string& fromAddress = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool connected() const { return m_socket >= 0; }
    // False once the server has closed the connection.
    bool send(std::string_view bytes);
    // What the server sends until it closes the connection; stops waiting after the limit.
    [[nodiscard]] std::string receiveUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds{20});
    // True when the server has neither answered nor closed the connection so far.
    [[nodiscard]] bool openAndSilent() const;
    // True when the server has closed the connection, after waiting up to the limit.
    [[nodiscard]] bool closedByServer(std::chrono::milliseconds limit);

private:
    int m_socket = -1;
};

// One whole request with "Connection: close" from that address; the answer as a Reply.
[[nodiscard]] Reply rawRequest(int port, const std::string& fromAddress, const std::string& method,
                               const std::string& path, const std::string& body = "");

// The answer text of a server as a Reply: status line, headers, body.
[[nodiscard]] Reply parseAnswer(const std::string& answer);

} // namespace nimbrel::server::testing
