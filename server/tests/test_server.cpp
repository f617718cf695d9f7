/*
 * Test fixture support that runs a real account server over HTTP on a loopback port, with a
 * hand-driven clock and a captured log. ServerTest builds a TestServer from a temporary data
 * directory, a ManualClock and a LogRecorder, and sends requests through httplib clients. Each
 * answer is turned into a Reply whose envelope is parsed for statusCode, statusText and data. The
 * directory, clock and log are fixture members, so restartServer keeps the same data and time. A
 * global environment pins the process time zone to UTC before any test runs.
 */
#include "test_server.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

namespace nimbrel::server::testing {

namespace {

// Due dates are shown in local time; tests compare them in UTC.
class UtcEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, so each test formats local times in UTC.
    void SetUp() override {
        // tzset is needed after changing TZ so that later local-time conversions pick up the new
        // zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Registration happens at static initialisation; gtest takes ownership of the environment object.
[[maybe_unused]] const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcEnvironment);

// A transport failure records a test failure and returns a default Reply with httpStatus 0 and a
// null envelope.
Reply toReply(const httplib::Result& result) {
    if (!result) {
        ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
        return {};
    }
    Reply reply{result->status, result->body, nullptr, result->headers};
    // Parsing with exceptions off yields a discarded value for a non-JSON body, which is then
    // turned into null.
    reply.envelope = nlohmann::json::parse(result->body, nullptr, false);
    if (reply.envelope.is_discarded()) {
        reply.envelope = nullptr;
    }
    return reply;
}

// An empty token sends no header at all, so tests can exercise requests without one.
httplib::Headers tokenHeader(const std::string& token) {
    return token.empty() ? httplib::Headers{} : httplib::Headers{{"token", token}};
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

// The lambda captures the shared counter, so a Clock handed to the server sees every later
// advance.
Clock ManualClock::clock() const {
    return [seconds = m_seconds] {
        return Seconds{std::chrono::seconds{seconds->load()}};
    };
}

Seconds ManualClock::now() const {
    return Seconds{std::chrono::seconds{m_seconds->load()}};
}

void ManualClock::advance(std::chrono::seconds step) {
    *m_seconds += step.count();
}

// The callback shares the mutex and the vector, so it stays usable after the recorder is copied,
// and the lock covers writes from the server thread.
Log LogRecorder::log() {
    return Log([mutex = m_mutex, lines = m_lines](std::string_view line) {
        const std::scoped_lock lock(*mutex);
        lines->emplace_back(line);
    });
}

// Returns a copy taken under the lock, so callers iterate without holding it.
std::vector<std::string> LogRecorder::lines() const {
    const std::scoped_lock lock(*m_mutex);
    return *m_lines;
}

std::string LogRecorder::text() const {
    std::string all;
    for (const std::string& line : lines()) {
        all += line + "\n";
    }
    return all;
}

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp replaces the trailing X characters in place, which is why the buffer must be
    // writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

// Members start in declaration order: the HTTP layer wraps the server, binding to port 0 lets the
// system choose a free port, and the thread starts last.
TestServer::TestServer(ServerSettings settings, const ManualClock& clock, Log log)
    : m_server(std::move(settings), clock.clock(), std::move(log)), m_http(m_server),
      m_port(m_http.bind("127.0.0.1", 0)), m_thread([this] { m_http.run(); }) {
    // stop() only works on a running server.
    while (!m_http.isRunning()) {
        std::this_thread::yield();
    }
}

TestServer::~TestServer() {
    // Stopping before join lets run() return, so the join can finish.
    m_http.stop();
    m_thread.join();
}

// Returns -1 when the envelope has no integer statusCode, a value no real answer carries.
int Reply::statusCode() const {
    return envelope.is_object() && envelope.contains("statusCode") &&
                   envelope["statusCode"].is_number_integer()
               ? envelope["statusCode"].get<int>()
               : -1;
}

std::string Reply::statusText() const {
    return envelope.is_object() && envelope.contains("statusText") && envelope["statusText"].is_string()
               ? envelope["statusText"].get<std::string>()
               : std::string();
}

const nlohmann::json& Reply::data() const {
    // A static null gives callers a valid reference when the envelope has no data.
    static const nlohmann::json kNull;
    return envelope.is_object() && envelope.contains("data") ? envelope["data"] : kNull;
}

ServerSettings testSettings(const std::filesystem::path& dataDir) {
    ServerSettings settings = defaultSettings();
    settings.dataDir = dataDir;
    return settings;
}

void ServerTest::SetUp() {
    startServer();
}

void ServerTest::TearDown() {
    stopServer();
}

void ServerTest::startServer() {
    // The server's data lives in a "data" subdirectory of the fixture's temporary directory, which
    // mailedCode and outboxSize also read.
    ServerSettings settings = testSettings(m_dataDir.path() / "data");
    // Subclass adjustments are applied on top of the defaults before every start, restarts
    // included.
    adjustSettings(settings);
    m_server = std::make_unique<TestServer>(std::move(settings), m_clock, m_log.log());
}

void ServerTest::stopServer() {
    m_server.reset();
}

void ServerTest::restartServer() {
    // The old server is destroyed before the new one binds, so both never share the data
    // directory.
    stopServer();
    startServer();
}

Reply ServerTest::get(const std::string& path, const std::string& token) {
    httplib::Client client("127.0.0.1", m_server->port());
    return toReply(client.Get(path, tokenHeader(token)));
}

Reply ServerTest::post(const std::string& path, const std::string& body, const std::string& token) {
    httplib::Client client("127.0.0.1", m_server->port());
    return toReply(client.Post(path, tokenHeader(token), body, "application/json; charset=utf-8"));
}

Reply ServerTest::postJson(const std::string& path, const nlohmann::json& body, const std::string& token) {
    return post(path, body.dump(), token);
}

Reply ServerTest::getUrl(const std::string& url) {
    const std::string base = baseUrl();
    EXPECT_TRUE(url.starts_with(base)) << url;
    // The base prefix is stripped so that the path is sent to the current server port.
    return get(url.substr(base.size()));
}

Reply ServerTest::postUrl(const std::string& url, const std::string& formBody) {
    const std::string base = baseUrl();
    EXPECT_TRUE(url.starts_with(base)) << url;
    httplib::Client client("127.0.0.1", m_server->port());
    // Sends no token header and encodes the body as a form.
    return toReply(client.Post(url.substr(base.size()), formBody, "application/x-www-form-urlencoded"));
}

std::string ServerTest::mailedCode(const std::string& email) {
    const std::filesystem::path outbox = m_dataDir.path() / "data" / "outbox";
    std::filesystem::path newest;
    std::filesystem::file_time_type newestTime;
    // Among the files addressed to this email, the latest write time wins; with equal times the
    // later entry in iteration order replaces the earlier.
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
        const std::string content = readFile(entry.path());
        if (content.starts_with("To: " + email + "\n") &&
            (newest.empty() || entry.last_write_time() >= newestTime)) {
            newest = entry.path();
            newestTime = entry.last_write_time();
        }
    }
    std::smatch match;
    const std::string content = newest.empty() ? std::string() : readFile(newest);
    // Captures the six digits that follow the mail's fixed prefix and precede a newline; no match,
    // including no matching file at all, records a failure and yields an empty string.
    if (!std::regex_search(content, match, std::regex("验证码是：([0-9]{6})\n"))) {
        ADD_FAILURE() << "no mail with a code to " << email;
        return {};
    }
    return match[1];
}

std::size_t ServerTest::outboxSize() const {
    const std::filesystem::path outbox = m_dataDir.path() / "data" / "outbox";
    // A missing outbox means no mail has been sent yet; the directory iterator would throw on it.
    if (!std::filesystem::exists(outbox)) {
        return 0;
    }
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(outbox), {}));
}

std::string ServerTest::signUp(const std::string& email, const std::string& password,
                               const std::string& deviceId) {
    // The code has to be requested before registering, because registration reads it back from the
    // outbox.
    const Reply mail = postJson("/ssr/ssr-user/sentMail", {{"email", email}});
    EXPECT_EQ(mail.statusCode(), 200) << mail.body;
    const Reply reply = postJson("/ssr/ssr-user/register", {{"email", email},
                                                            {"passWord", password},
                                                            {"deviceId", deviceId},
                                                            {"randomCode", mailedCode(email)}});
    EXPECT_EQ(reply.statusCode(), 200) << reply.body;
    // The token is the data string of the registration answer; any other shape gives an empty
    // string.
    return reply.data().is_string() ? reply.data().get<std::string>() : std::string();
}

std::string ServerTest::logIn(const std::string& email, const std::string& password) {
    const Reply reply = postJson("/ssr/ssr-user/login", {{"email", email}, {"passWord", password}});
    EXPECT_EQ(reply.statusCode(), 200) << reply.body;
    return reply.data().is_string() ? reply.data().get<std::string>() : std::string();
}

Account ServerTest::account(const std::string& email) {
    // The storage lock is held for the lookup, and a copy is returned so that the caller does not
    // keep it.
    const auto lock = server().storage().lock();
    const auto found = server().storage().accounts().findByEmail(email);
    if (!found) {
        ADD_FAILURE() << "no account " << email;
        return {};
    }
    return *found;
}

} // namespace nimbrel::server::testing
