/*
 * Tests the server's defences against slow clients. Stalled connections must not block other
 * requests, a request still incomplete at the deadline is cut (with 408 once the request line is
 * complete), and one client address can hold only a capped number of connections. Trickler feeds a
 * prefix one byte per second on a background thread, so the stalls stay alive without ever
 * finishing. Each fixture sets the deadline or cap through adjustSettings.
 */
#include "child_process.h"
#include "raw_connection.h"
#include "test_server.h"

#include <atomic>
#include <memory>
#include <thread>

namespace nimbrel::server::testing {
namespace {

using namespace std::chrono_literals;

// Sends the next byte on every connection once a second, each well within the library's own
// five-second wait for a single byte, so only an overall deadline can end them.
class Trickler {
public:
    Trickler(std::vector<std::unique_ptr<RawConnection>>& connections, std::string text)
        : m_thread([this, &connections, text = std::move(text)] {
              for (std::size_t at = 0; !m_stop && at < text.size(); ++at) {
                  for (auto& connection : connections) {
                      // The result is ignored, so one closed connection does not stop the bytes to
                      // the others.
                      static_cast<void>(connection->send(text.substr(at, 1)));
                  }
                  // The one-second wait is split into 100 ms ticks, so the destructor's stop is
                  // seen within about 100 ms.
                  for (int tick = 0; tick < 10 && !m_stop; ++tick) {
                      std::this_thread::sleep_for(100ms);
                  }
              }
          }) {}
    ~Trickler() {
        m_stop = true;
        m_thread.join();
    }
    Trickler(const Trickler&) = delete;
    Trickler& operator=(const Trickler&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class StalledClientsTest : public ServerTest {
protected:
    // Long enough that the stalls outlast the test.
    void adjustSettings(ServerSettings& settings) override { settings.requestDeadline = 10min; }
};

TEST_F(StalledClientsTest, SixteenStalledConnectionsDoNotHoldUpOthers) {
    constexpr std::size_t kStalls = 16;
    std::vector<std::unique_ptr<RawConnection>> stalls;
    for (std::size_t i = 0; i < kStalls; ++i) {
        stalls.push_back(std::make_unique<RawConnection>(m_server->port()));
        // "G" begins a request line, so each connection occupies the server while it waits for the
        // rest.
        ASSERT_TRUE(stalls.back()->send("G"));
    }
    const Trickler trickler(stalls, "ET /ssr/app/version HTTP/1.1\r\nX-Slow: 1234567890123456789\r\n");
    EXPECT_TRUE(waitUntil([&] { return m_server->http().openConnections() >= kStalls; }))
        << "only " << m_server->http().openConnections() << " of the stalled connections are being served";

    // A generous limit for a loaded machine; the stalls stay far longer.
    httplib::Client client("127.0.0.1", m_server->port());
    client.set_read_timeout(60s);
    const auto answer = client.Get("/ssr/app/version");
    ASSERT_TRUE(answer) << "no answer while " << kStalls << " connections stall";
    EXPECT_EQ(answer->status, 200);

    for (std::size_t i = 0; i < kStalls; ++i) {
        // Every stall was neither answered nor closed while the other request was served.
        EXPECT_TRUE(stalls[i]->openAndSilent()) << "stall " << i << " ended before the answer came";
    }
}

class RequestDeadlineTest : public ServerTest {
protected:
    void adjustSettings(ServerSettings& settings) override { settings.requestDeadline = 1s; }
};

TEST_F(RequestDeadlineTest, SlowRequestsAreCutAtTheDeadline) {
    const struct {
        const char* name;
        std::string sentAtOnce;
        // Sent a byte every 200 ms: about 20 s, far past the one-second deadline.
        std::string trickled;
        // 0: the connection is closed without an answer.
        int answerStatus;
    } cases[] = {
        {"request line", "G", "ET /ssr/app/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0},
        {"headers", "GET /ssr/app/version HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-Slow: 12345678901234567890123456789012345678901234567890\r\n\r\n", 408},
        {"body",
         "POST /ssr/ssr-user/sentMail HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 100\r\n\r\n",
         R"({"email": "slow@gmail.com", "padding": "1234567890123456789012345678901234567890123456789"})",
         408},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.send(c.sentAtOnce));
        bool cut = false;
        // 200 ms per byte keeps each byte well within the library's per-byte wait, so only the
        // deadline can end the request.
        for (const char byte : c.trickled) {
            std::this_thread::sleep_for(200ms);
            // The request is cut when a send fails or when the connection is no longer silent,
            // because the server has answered or closed.
            if (!connection.send(std::string(1, byte)) || !connection.openAndSilent()) {
                cut = true;
                break;
            }
        }
        EXPECT_TRUE(cut) << "the server waited for the whole slow request";
        const Reply reply = parseAnswer(connection.receiveUntilClosed());
        // An unfinished request line closes the connection with no answer (status 0); unfinished
        // headers or body get a 408.
        EXPECT_EQ(reply.httpStatus, c.answerStatus);
        if (c.answerStatus != 0) {
            EXPECT_EQ(reply.statusCode(), 408);
            EXPECT_EQ(reply.statusText(), "请求超时");
        }
    }
    // The slow sentMail body was never handled, so no mail went out.
    EXPECT_EQ(outboxSize(), 0u);
    EXPECT_EQ(get("/ssr/app/version").httpStatus, 200) << "the server still answers";
}

TEST_F(RequestDeadlineTest, AQuickRequestOnAKeptConnectionGetsAFreshDeadline) {
    // Two requests on one connection, the second sent after the first one's deadline has passed.
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.send("GET /ssr/app/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // 1.5 s lets the first request's one-second deadline pass before the second request is sent.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(
        connection.send("GET /ssr/app/version HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string answers = connection.receiveUntilClosed();
    // The search starts at offset 1 so it skips the first answer's status line.
    const std::size_t second = answers.find("HTTP/1.1 200", 1);
    EXPECT_TRUE(answers.starts_with("HTTP/1.1 200")) << answers;
    EXPECT_NE(second, std::string::npos) << answers;
}

class ClientConnectionCapTest : public ServerTest {
protected:
    void adjustSettings(ServerSettings& settings) override {
        settings.requestDeadline = 10min;
        // The long deadline keeps the stalls open; the cap of 4 is what ends the fifth connection.
        settings.maxConnectionsPerClient = 4;
    }
};

TEST_F(ClientConnectionCapTest, OneClientCannotTakeEveryWorker) {
    std::vector<std::unique_ptr<RawConnection>> stalls;
    for (int i = 0; i < 4; ++i) {
        stalls.push_back(std::make_unique<RawConnection>(m_server->port(), "127.0.0.1"));
        ASSERT_TRUE(stalls.back()->send("G"));
    }
    ASSERT_TRUE(waitUntil([&] { return m_server->http().openConnections() == 4; }));

    RawConnection fifth(m_server->port(), "127.0.0.1");
    // A fifth connection from the same address is closed without being served.
    EXPECT_TRUE(fifth.closedByServer(20s)) << "a fifth connection from the same client is served";
    EXPECT_EQ(rawRequest(m_server->port(), "127.0.0.2", "GET", "/ssr/app/version").httpStatus, 200)
        << "another client is served";

    // Destroying the connections closes their sockets, which frees the client's slots.
    stalls.clear();
    ASSERT_TRUE(waitUntil([&] { return m_server->http().openConnections() == 0; }));
    EXPECT_EQ(rawRequest(m_server->port(), "127.0.0.1", "GET", "/ssr/app/version").httpStatus, 200)
        << "the client is served again once its connections have ended";
}

} // namespace
} // namespace nimbrel::server::testing
