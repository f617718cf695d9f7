#include "http/account_http_server.h"

#include "core/client_address.h"
#include "http/deadline_stream.h"
#include "http/path_redaction.h"
#include "http/route_helpers.h"
#include "http/routes.h"
#include "http/worker_pool.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace nimbrel::server {

namespace {

std::string_view errorText(int httpStatus) {
    switch (httpStatus) {
    case 400:
        return "请求格式错误";
    case 404:
        return "接口不存在";
    case 408:
        return "请求超时";
    case 413:
        return "请求内容过大";
    case 414:
        return "请求地址过长";
    default:
        return "请求失败";
    }
}

} // namespace

// The library's server with its request processing reachable from a stream, and its connections
// served under the server's limits: a deadline per request, a worker per connection up to a
// maximum, and at most so many connections per client.
class AccountHttpServer::Http : public httplib::Server {
public:
    explicit Http(const ServerSettings& settings)
        : m_requestDeadline(settings.requestDeadline), m_maxPerClient(settings.maxConnectionsPerClient) {
        new_task_queue = [maxWorkers = settings.maxConnections] {
            return new WorkerPool(maxWorkers);
        };
    }

    bool serveOne(httplib::Stream& stream) {
        bool closed = false;
        return process_request(stream, true, closed, [](httplib::Request&) {});
    }

    [[nodiscard]] std::size_t openConnections() {
        const std::scoped_lock lock(m_mutex);
        return m_open;
    }

private:
    bool process_and_close_socket(socket_t socket) override {
        DeadlineStream stream(socket, std::chrono::seconds{read_timeout_sec_});
        std::string address;
        int port = 0;
        stream.get_remote_ip_and_port(address, port);
        const std::string client = clientGroupOf(address);
        bool served = false;
        if (admit(client)) {
            for (std::size_t left = keep_alive_max_count_; left > 0 && waitForRequest(stream); --left) {
                stream.startRequest(DeadlineStream::Clock::now() + m_requestDeadline);
                bool closed = false;
                served = process_request(stream, left == 1, closed, [](httplib::Request&) {});
                if (!served || closed || stream.outOfTime()) {
                    break;
                }
            }
            leave(client);
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return served;
    }

    // An idle connection waits this long for its next request, and no longer than the server runs.
    bool waitForRequest(const DeadlineStream& stream) const {
        if (stream.hasBufferedInput()) {
            return true;
        }
        constexpr std::chrono::milliseconds kStopCheck{100};
        const auto end = DeadlineStream::Clock::now() + std::chrono::seconds{keep_alive_timeout_sec_};
        while (svr_sock_ != INVALID_SOCKET) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(end - DeadlineStream::Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd entry{stream.socket(), POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kStopCheck).count()));
            if (ready > 0) {
                return true; // data or a hang-up: reading tells which
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    bool admit(const std::string& client) {
        const std::scoped_lock lock(m_mutex);
        std::size_t& fromClient = m_perClient[client];
        if (fromClient >= m_maxPerClient) {
            return false;
        }
        ++fromClient;
        ++m_open;
        return true;
    }

    void leave(const std::string& client) {
        const std::scoped_lock lock(m_mutex);
        --m_open;
        if (--m_perClient[client] == 0) {
            m_perClient.erase(client);
        }
    }

    const std::chrono::seconds m_requestDeadline;
    const std::size_t m_maxPerClient;
    std::mutex m_mutex;
    std::map<std::string, std::size_t> m_perClient;
    std::size_t m_open = 0;
};

AccountHttpServer::AccountHttpServer(AccountServer& server)
    : m_server(server), m_http(std::make_unique<Http>(server.settings())) {
    m_http->set_payload_max_length(server.settings().maxBodyBytes);
    // Answers go out as headers and body in separate writes; without this each waits for a delayed ACK.
    m_http->set_tcp_nodelay(true);
    // The library's default adds SO_REUSEPORT, which would let a second server share a busy port unnoticed.
    m_http->set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // Every answer goes out whole. The library would cut the body to a Range header's span yet keep
    // the status 200 a route set, so the client would take a slice for the envelope.
    m_http->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request is the library's own non-const object; ranges is read only after routing.
        const_cast<httplib::Request&>(request).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });

    addAccountRoutes(*m_http, server);
    addLineRoutes(*m_http, server);
    addOrderRoutes(*m_http, server);
    addInfoRoutes(*m_http, server);
    addAdminRoutes(*m_http, server);

    // Unknown paths, oversized bodies and unreadable requests: the HTTP status stays, with an envelope.
    m_http->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            // The library reports a body that stopped coming as malformed.
            if (DeadlineStream::currentRequestOutOfTime() && response.status == 400) {
                response.status = 408;
                response.set_header("Connection", "close");
            }
            response.set_content(
                envelopeText(Outcome{response.status, std::string(errorText(response.status)), nullptr}),
                "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_http->set_exception_handler(
        [&server](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                what = exception.what();
            } catch (...) {
            }
            server.log().line("error in " + redactedPath(request.path) + ": " + what);
            sendOutcome(response, failure("服务器内部错误"));
        });
    m_http->set_logger([&server](const httplib::Request& request, const httplib::Response& response) {
        server.log().line(request.method + " " + redactedPath(request.path) + " " +
                          std::to_string(response.status));
    });
}

AccountHttpServer::~AccountHttpServer() = default;

int AccountHttpServer::bind(const std::string& address, int port) {
    const bool bound =
        port == 0 ? (port = m_http->bind_to_any_port(address)) > 0 : m_http->bind_to_port(address, port);
    if (!bound) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
    if (m_server.settings().publicBaseUrl.empty()) {
        m_server.setPublicBaseUrl("http://127.0.0.1:" + std::to_string(port));
    }
    return port;
}

void AccountHttpServer::run() {
    m_http->listen_after_bind();
}

bool AccountHttpServer::isRunning() const {
    return m_http->is_running();
}

void AccountHttpServer::stop() {
    m_http->stop();
}

bool AccountHttpServer::serve(httplib::Stream& stream) {
    return m_http->serveOne(stream);
}

std::size_t AccountHttpServer::openConnections() const {
    return m_http->openConnections();
}

} // namespace nimbrel::server
