#include "http/account_http_server.h"

#include "http/path_redaction.h"
#include "http/route_helpers.h"
#include "http/routes.h"

#include <httplib.h>

#include <stdexcept>
#include <sys/socket.h>

namespace nimbrel::server {

namespace {

std::string_view errorText(int httpStatus) {
    switch (httpStatus) {
    case 400:
        return "请求格式错误";
    case 404:
        return "接口不存在";
    case 413:
        return "请求内容过大";
    case 414:
        return "请求地址过长";
    default:
        return "请求失败";
    }
}

} // namespace

// The library's server with its request processing reachable from a stream.
class AccountHttpServer::Http : public httplib::Server {
public:
    bool serveOne(httplib::Stream& stream) {
        bool closed = false;
        return process_request(stream, true, closed, [](httplib::Request&) {});
    }
};

AccountHttpServer::AccountHttpServer(AccountServer& server)
    : m_server(server), m_http(std::make_unique<Http>()) {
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

} // namespace nimbrel::server
