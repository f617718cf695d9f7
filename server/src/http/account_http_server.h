#pragma once

#include "services/account_server.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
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

private:
    AccountServer& m_server;
    std::unique_ptr<httplib::Server> m_http;
};

} // namespace nimbrel::server
