/*
 * Implements RawConnection over a blocking POSIX TCP socket. The constructor binds to the chosen
 * local address before connecting, so the server sees that address as the client. Every member
 * treats a negative socket as a failed connection and does nothing with it. parseAnswer turns
 * received text into a Reply, and rawRequest uses both to send one whole request and read the
 * answer.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace nimbrel::server::testing {

namespace {

sockaddr_in loopbackAddress(const std::string& text, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, text.c_str(), &address.sin_addr);
    return address;
}

} // namespace

RawConnection::RawConnection(int port, const std::string& fromAddress) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose the local port; only the local address is fixed.
    const sockaddr_in from = loopbackAddress(fromAddress, 0);
    const sockaddr_in to = loopbackAddress("127.0.0.1", port);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0 ||
        ::connect(m_socket, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
        ADD_FAILURE() << "cannot connect from " << fromAddress << ": errno " << errno;
        if (m_socket >= 0) {
            ::close(m_socket);
        }
        // After any failure the socket is -1, so connected() is false, send returns false, and
        // both receive and poll helpers return at once.
        m_socket = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool RawConnection::send(std::string_view bytes) {
    while (m_socket >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL makes sending on a connection the server has closed return an error instead
        // of raising SIGPIPE, which would end the test process.
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        // send may take only part of the bytes; the loop continues with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return m_socket >= 0;
}

std::string RawConnection::receiveUntilClosed(std::chrono::milliseconds limit) {
    std::string received;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::array<char, 4096> buffer{};
    while (m_socket >= 0) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd entry{m_socket, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        const ssize_t count = ::recv(m_socket, buffer.data(), buffer.size(), 0);
        // recv returns 0 when the server closes and a negative value on error; either case ends
        // the loop and returns what arrived so far.
        if (count <= 0) {
            break;
        }
        received.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return received;
}

bool RawConnection::openAndSilent() const {
    // POLLRDHUP reports a peer shutdown even when no data is pending; a zero-timeout poll
    // returning 0 means no data and no close.
    pollfd entry{m_socket, POLLIN | POLLRDHUP, 0};
    return m_socket >= 0 && ::poll(&entry, 1, 0) == 0;
}

bool RawConnection::closedByServer(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::array<char, 4096> buffer{};
    while (m_socket >= 0 && std::chrono::steady_clock::now() < end) {
        pollfd entry{m_socket, POLLIN, 0};
        // MSG_DONTWAIT keeps recv from blocking. If readable data arrives it is read and dropped
        // and the loop continues; a result of 0 or less means the server closed.
        if (::poll(&entry, 1, 50) > 0 && ::recv(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT) <= 0) {
            return true;
        }
    }
    return false;
}

Reply parseAnswer(const std::string& answer) {
    Reply reply;
    const std::size_t headerEnd = answer.find("\r\n\r\n");
    // Text that does not start with "HTTP/1.1 " or has no blank line after the headers yields a
    // default Reply.
    if (!answer.starts_with("HTTP/1.1 ") || headerEnd == std::string::npos) {
        return reply;
    }
    // The three status digits sit at offsets 9 to 11, right after "HTTP/1.1 ".
    reply.httpStatus = std::stoi(answer.substr(9, 3));
    reply.body = answer.substr(headerEnd + 4);
    // Parsing without exceptions: a body that is not JSON, such as an HTML page, leaves a null
    // envelope.
    reply.envelope = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.envelope.is_discarded()) {
        reply.envelope = nullptr;
    }
    return reply;
}

Reply rawRequest(int port, const std::string& fromAddress, const std::string& method, const std::string& path,
                 const std::string& body) {
    RawConnection connection(port, fromAddress);
    // Connection: close makes the server close after answering, which is what receiveUntilClosed
    // waits for.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method == "POST") {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    EXPECT_TRUE(connection.send(request));
    const Reply reply = parseAnswer(connection.receiveUntilClosed());
    EXPECT_NE(reply.httpStatus, 0) << method << " " << path << " from " << fromAddress << ": no answer";
    return reply;
}

} // namespace nimbrel::server::testing
