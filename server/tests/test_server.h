#pragma once

#include "http/account_http_server.h"
#include "services/account_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::server::testing {

// 2024-01-31 10:00:00 UTC: a month end, so calendar arithmetic shows.
inline constexpr Seconds kStartTime{std::chrono::sys_days{std::chrono::year{2024} / 1 / 31} +
                                    std::chrono::hours{10}};

// A clock the test moves by hand; copies share the time.
class ManualClock {
public:
    [[nodiscard]] Clock clock() const;
    [[nodiscard]] Seconds now() const;
    void advance(std::chrono::seconds step);

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_seconds =
        std::make_shared<std::atomic<std::int64_t>>(kStartTime.time_since_epoch().count());
};

// Every console line the server writes.
class LogRecorder {
public:
    [[nodiscard]] Log log();
    [[nodiscard]] std::vector<std::string> lines() const;
    [[nodiscard]] std::string text() const;

private:
    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> m_lines = std::make_shared<std::vector<std::string>>();
};

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A real server on a free loopback port, serving on its own thread.
class TestServer {
public:
    TestServer(ServerSettings settings, const ManualClock& clock, Log log);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    [[nodiscard]] AccountServer& server() { return m_server; }
    [[nodiscard]] AccountHttpServer& http() { return m_http; }

private:
    AccountServer m_server;
    AccountHttpServer m_http;
    int m_port = 0;
    std::thread m_thread;
};

struct Reply {
    int httpStatus = 0;
    std::string body;
    nlohmann::json envelope; // null unless the body is JSON
    httplib::Headers headers;

    [[nodiscard]] int statusCode() const;
    [[nodiscard]] std::string statusText() const;
    [[nodiscard]] const nlohmann::json& data() const;
};

// Settings every test starts from: the build defaults, a data directory of its own.
[[nodiscard]] ServerSettings testSettings(const std::filesystem::path& dataDir);

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hook for a test class that needs other settings.
    virtual void adjustSettings(ServerSettings&) {}

    void startServer();
    void stopServer();
    void restartServer();

    [[nodiscard]] Reply get(const std::string& path, const std::string& token = "");
    [[nodiscard]] Reply post(const std::string& path, const std::string& body, const std::string& token = "");
    [[nodiscard]] Reply postJson(const std::string& path, const nlohmann::json& body,
                                 const std::string& token = "");
    // Fetches an address the server handed out (payment page, picture).
    [[nodiscard]] Reply getUrl(const std::string& url);
    [[nodiscard]] Reply postUrl(const std::string& url, const std::string& formBody);

    // The code of the newest mail to that address in the outbox.
    [[nodiscard]] std::string mailedCode(const std::string& email);
    [[nodiscard]] std::size_t outboxSize() const;

    // Mail, code and register through HTTP; returns the login token.
    std::string signUp(const std::string& email, const std::string& password = "secret-1",
                       const std::string& deviceId = "device-1");
    std::string logIn(const std::string& email, const std::string& password);

    [[nodiscard]] AccountServer& server() { return m_server->server(); }
    [[nodiscard]] std::string baseUrl() const { return m_server->baseUrl(); }
    [[nodiscard]] Account account(const std::string& email);

    TemporaryDirectory m_dataDir;
    ManualClock m_clock;
    LogRecorder m_log;
    std::unique_ptr<TestServer> m_server;
};

// 64 lower-case hex digits that no login ever issued.
inline constexpr const char* kUnknownToken =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

} // namespace nimbrel::server::testing
