#include "fuzz_check.h"
#include "http/account_http_server.h"
#include "services/account_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Input: one raw HTTP request, answered by the account server's routes through an in-memory
// stream (no socket) over a data directory of its own that holds one account and one order.
// "@TOKEN@" and "@ORDER@" in the input stand for that account's login token and that order's id.
// Every answer is HTTP, every JSON answer an envelope, and the secrets the request carries in its
// headers or body never reach the log or the answer.
namespace {

using namespace nimbrel::server;

constexpr std::string_view kEmail = "fuzz-account@gmail.com";
constexpr std::string_view kPassword = "fuzz-password-7f3a";
constexpr std::string_view kAdminSecret = "fuzz-admin-secret-91c2";

// The request bytes in, the answer bytes out.
class MemoryStream : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view request) : m_request(request) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, m_request.size() - m_read);
        std::memcpy(ptr, m_request.data() + m_read, count);
        m_read += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_answer.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    // From loopback, so the admin request is reachable too.
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 18199;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    [[nodiscard]] const std::string& answer() const { return m_answer; }

private:
    std::string_view m_request;
    std::size_t m_read = 0;
    std::string m_answer;
};

class DataDirectory {
public:
    DataDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-fuzz-XXXXXX").string();
        require(mkdtemp(pattern.data()) != nullptr, "a temporary data directory");
        m_path = pattern;
    }
    ~DataDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

ServerSettings fuzzSettings(const std::filesystem::path& dataDir) {
    ServerSettings settings = defaultSettings();
    settings.dataDir = dataDir;
    settings.publicBaseUrl = "http://127.0.0.1:18199";
    settings.adminSecret = kAdminSecret;
    return settings;
}

// A fixed time keeps every run alike: the token never expires.
Seconds fixedTime() {
    return Seconds{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1}};
}

struct Fixture {
    DataDirectory dataDir;
    std::vector<std::string> log;
    AccountServer server{fuzzSettings(dataDir.path() / "data"), fixedTime,
                         Log([this](std::string_view line) { log.emplace_back(line); })};
    AccountHttpServer http{server};
    std::string token;
    std::string orderId;

    Fixture() {
        // No device: a recovery could otherwise end the login the inputs use.
        server.accounts().putAccount(kEmail, kPassword, "", std::chrono::days{30});
        const Outcome login = server.accounts().login(kEmail, kPassword);
        require(login.statusCode == kStatusOk && login.data.is_string(), "the fuzz account logs in");
        token = login.data.get<std::string>();
        const auto accountId = server.accounts().authenticate(token);
        require(accountId.has_value(), "the fuzz token is live");
        const Outcome order = server.orders().createOrder(*accountId, "1", "alipay");
        require(order.statusCode == kStatusOk && order.data.is_string(), "the fuzz order is made");
        const std::string page = order.data.get<std::string>();
        orderId = page.substr(page.rfind('/') + 1);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

void checkEnvelope(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    require(end != std::string::npos, "the answer has a header block");
    const std::string_view head(answer.data(), end);
    if (!contains(head, "Content-Type: application/json"))
        return;
    const std::string_view body = std::string_view(answer).substr(end + 4);
    if (body.empty())
        return;
    const auto envelope = nlohmann::json::parse(body, nullptr, false);
    require(envelope.is_object() && envelope.contains("statusCode") &&
                envelope["statusCode"].is_number_integer() && envelope.contains("statusText") &&
                envelope["statusText"].is_string() && envelope.contains("data"),
            "a JSON answer is an envelope");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    std::string request(reinterpret_cast<const char*>(data), size);
    request = replaceAll(replaceAll(std::move(request), "@TOKEN@", f.token), "@ORDER@", f.orderId);

    f.log.clear();
    MemoryStream stream(request);
    const bool answered = f.http.serve(stream);
    const std::string& answer = stream.answer();

    require(!answered || !answer.empty(), "an answered request has an answer");
    if (!answer.empty()) {
        require(answer.starts_with("HTTP/1.1 ") && answer.size() > 12, "the answer is HTTP");
        checkEnvelope(answer);
    }

    // The request line (the path) is logged by design; headers and body never are.
    const std::string_view firstLine = std::string_view(request).substr(0, request.find('\n'));
    for (const std::string_view secret :
         {std::string_view(f.token), kPassword, kAdminSecret, std::string_view(f.orderId)}) {
        if (contains(firstLine, secret) || contains(firstLine, "%"))
            continue;
        for (const std::string& line : f.log)
            require(!contains(line, secret), "no secret from the headers or the body is logged");
    }
    for (const std::string_view secret : {std::string_view(f.token), kPassword, kAdminSecret}) {
        if (!contains(request, secret))
            require(!contains(answer, secret), "no secret is ever answered");
    }
    return 0;
}
