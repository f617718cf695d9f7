#pragma once

#include "services/account_server.h"

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Stream;
}

namespace nimbrel::server {

// The HTTP face of an AccountServer: every request below "/ssr", plain HTTP.
class AccountHttpServer {
public:
    explicit AccountHttpServer(AccountServer& server);
    ~AccountHttpServer();
    AccountHttpServer(const AccountHttpServer&) = delete;
    AccountHttpServer& operator=(const AccountHttpServer&) = delete;

    // Port 0 takes any free port. Returns the port; throws when it cannot bind.
    // Also fixes the server's public address unless a setting gave one.
    int bind(const std::string& address, int port);
    // Serves on the calling thread until stop().
    void run();
    [[nodiscard]] bool isRunning() const;
    void stop();

    // Answers the one request the stream holds, as on a connection that closes afterwards, so the
    // routes can be driven without a socket. False when no request could be read or no answer written.
    bool serve(httplib::Stream& stream);

    // Connections a worker serves at this moment.
    [[nodiscard]] std::size_t openConnections() const;

private:
    class Http;

    AccountServer& m_server;
    std::unique_ptr<Http> m_http;
};

} // namespace nimbrel::server
