#include "child_process.h"
#include "line_user_id.h"
#include "lines/line_server_config.h"
#include "test_server.h"

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs the real V2Ray core on the shared port 10809: start this binary under
// flock /tmp/nimbrel-port-10809.lock (CTest does).

namespace nimbrel::server::testing {
namespace {

// The port the core listens on once started, per the checks after startCore. It is fixed, which is
// why the lock file noted above is needed.
constexpr int kCorePort = 10809;
const std::filesystem::path kV2ray = "/usr/bin/v2ray";

// Binding port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed before the number is returned.
int freeLoopbackPort() {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

// As the next core would: SO_REUSEADDR, so connections in TIME_WAIT do not count.
bool canListen(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Matches how the next core binds, so only a live listener makes this return false.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listening =
        bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(sock, 1) == 0;
    close(sock);
    return listening;
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the client does with the template: the first placeholder becomes the restored user id.
std::string clientConfiguration(std::string configTemplate, const std::string& userId) {
    // Only the first placeholder is replaced. A template without one is returned unchanged.
    const std::size_t placeholder = configTemplate.find("tmpUserId");
    if (placeholder != std::string::npos) {
        configTemplate.replace(placeholder, std::string("tmpUserId").size(), userId);
    }
    return configTemplate;
}

// A page on loopback that the proxied request should reach.
class LoopbackPage {
public:
    LoopbackPage() {
        m_http.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello through the line", "text/plain");
        });
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
        while (!m_http.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LoopbackPage() {
        // stop must come before join, or the serving thread would never return.
        m_http.stop();
        m_thread.join();
    }
    LoopbackPage(const LoopbackPage&) = delete;
    LoopbackPage& operator=(const LoopbackPage&) = delete;

    [[nodiscard]] int port() const { return m_port; }

private:
    httplib::Server m_http;
    int m_port = 0;
    std::thread m_thread;
};

class CoreEndToEndTest : public ServerTest {
protected:
    // Both checks run before ServerTest::SetUp. A failed ASSERT in SetUp skips the test body, so a
    // missing binary or busy port stops the test before anything starts.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kV2ray)) << "install the v2ray package";
        ASSERT_FALSE(acceptsConnections(kCorePort)) << "port 10809 is taken; is everyone using the flock?";
        ServerTest::SetUp();
        m_token = signUp("traveller@gmail.com");
    }

    // Line 1's V2Ray server on a free loopback port, with an access log to see what passes.
    std::unique_ptr<ChildProcess> startLineServer() {
        const int port = freeLoopbackPort();
        Line line;
        {
            const auto lock = server().storage().lock();
            EXPECT_TRUE(server().storage().lines().setEndpoint(1, "127.0.0.1", port));
            line = server().storage().lines().find(1).value();
        }
        nlohmann::ordered_json config = lineServerConfig(line);
        // An access log is added so tests can see which destinations the line server accepted.
        config["log"]["access"] = (m_work.path() / "line-access.log").string();
        writeFile(m_work.path() / "line-1.json", config.dump(2));
        auto process = std::make_unique<ChildProcess>(
            kV2ray, std::vector<std::string>{"-config", (m_work.path() / "line-1.json").string()},
            m_work.path(), m_work.path() / "line-1.out");
        // Waits until the port accepts or the process has exited. A config error therefore shows
        // as not running, with the process output attached.
        EXPECT_TRUE(waitUntil([&] { return acceptsConnections(port) || !process->running(); }));
        EXPECT_TRUE(process->running()) << process->output();
        return process;
    }

    // The core as the client starts it: TMP/connect/ray run, the configuration beside it.
    std::unique_ptr<ChildProcess> startCore(const std::string& configuration) {
        // Mirrors the client's layout: config.json beside a copy of the binary named ray in
        // connect, started with "run" from the work folder, where no config.json lies.
        const std::filesystem::path connect = m_work.path() / "connect";
        writeFile(connect / "config.json", configuration);
        // Overwriting lets startCore run more than once on the same work folder.
        std::filesystem::copy_file(kV2ray, connect / "ray",
                                   std::filesystem::copy_options::overwrite_existing);
        auto process = std::make_unique<ChildProcess>(connect / "ray", std::vector<std::string>{"run"},
                                                      m_work.path(), m_work.path() / "core.out");
        EXPECT_TRUE(waitUntil([&] { return acceptsConnections(kCorePort) || !process->running(); }));
        EXPECT_TRUE(process->running()) << process->output();
        return process;
    }

    httplib::Result fetchThroughCore(int pagePort) {
        httplib::Client client("127.0.0.1", pagePort);
        client.set_proxy("127.0.0.1", kCorePort);
        // The read timeout keeps a broken proxy path from hanging the test.
        client.set_read_timeout(std::chrono::seconds{15});
        return client.Get("/hello");
    }

    nlohmann::json credentials(int lineId) {
        const Reply reply = get("/ssr/ssr-line/v2rayWinInfo/" + std::to_string(lineId), m_token);
        EXPECT_EQ(reply.statusCode(), 200) << reply.body;
        return reply.data();
    }

    TemporaryDirectory m_work;
    std::string m_token;
};

TEST_F(CoreEndToEndTest, RequestThroughTheCoreReachesALoopbackPageThroughTheLineServer) {
    LoopbackPage page;
    auto lineServer = startLineServer();
    const nlohmann::json line = credentials(1);
    auto core = startCore(
        clientConfiguration(line["data"], nimbrel::restoreUserId(line["userId"].get<std::string>())));
    // The core's output must name the config.json beside it, showing that it read that file.
    EXPECT_NE(core->output().find((m_work.path() / "connect" / "config.json").string()), std::string::npos)
        << "the core reads the file beside itself:\n"
        << core->output();

    const auto answer = fetchThroughCore(page.port());
    ASSERT_TRUE(answer) << httplib::to_string(answer.error()) << "\n" << core->output();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "hello through the line");
    // Polled, because the access log may be written after the reply has arrived.
    EXPECT_TRUE(waitUntil([&] {
        return readFile(m_work.path() / "line-access.log")
                   .find("accepted tcp:127.0.0.1:" + std::to_string(page.port())) != std::string::npos;
    })) << "the line server carried it";

    // Killing the core (the client ends it by force) frees the port.
    core->sendSignal(SIGKILL);
    // Reaps the killed core. Afterwards nothing accepts on the port, and a listener using
    // SO_REUSEADDR can bind it again.
    core->wait();
    EXPECT_FALSE(acceptsConnections(kCorePort));
    EXPECT_TRUE(canListen(kCorePort));
}

TEST_F(CoreEndToEndTest, LineServerRefusesAnotherLinesUserId) {
    LoopbackPage page;
    auto lineServer = startLineServer();
    const std::string otherId = nimbrel::restoreUserId(credentials(2)["userId"].get<std::string>());
    auto core = startCore(clientConfiguration(credentials(1)["data"], otherId));

    const auto answer = fetchThroughCore(page.port());
    EXPECT_TRUE(!answer || answer->body != "hello through the line");
    EXPECT_EQ(readFile(m_work.path() / "line-access.log")
                  .find("accepted tcp:127.0.0.1:" + std::to_string(page.port())),
              std::string::npos);
}

// Where the core looks for config.json when started as "ray run": a file in the working directory
// wins over the one beside the executable, so the client must start it where no other config.json lies.
TEST(CoreConfigLookup, WorkingDirectoryConfigWinsOverTheOneBesideTheCore) {
    TemporaryDirectory work;
    const std::filesystem::path connect = work.path() / "connect";
    const int besidePort = freeLoopbackPort();
    // The two ports must differ so the test can tell which config was read. The loop redraws on a
    // collision.
    int workingDirPort = freeLoopbackPort();
    while (workingDirPort == besidePort) {
        workingDirPort = freeLoopbackPort();
    }
    auto configListeningOn = [](int port) {
        return R"({"inbounds":[{"listen":"127.0.0.1","port":)" + std::to_string(port) +
               R"(,"protocol":"http","settings":{}}],"outbounds":[{"protocol":"freedom"}]})";
    };
    writeFile(connect / "config.json", configListeningOn(besidePort));
    std::filesystem::copy_file(kV2ray, connect / "ray");

    {
        // With only the config beside ray, the core listens on besidePort. Leaving the block runs
        // the destructor, which kills the core and frees the port.
        ChildProcess core(connect / "ray", {"run"}, work.path(), work.path() / "beside.out");
        EXPECT_TRUE(waitUntil([&] { return acceptsConnections(besidePort) || !core.running(); }))
            << core.output();
    }
    // A config.json in the working folder is added. The second core must listen on its port and
    // not on besidePort.
    writeFile(work.path() / "config.json", configListeningOn(workingDirPort));
    {
        ChildProcess core(connect / "ray", {"run"}, work.path(), work.path() / "cwd.out");
        EXPECT_TRUE(waitUntil([&] { return acceptsConnections(workingDirPort) || !core.running(); }))
            << core.output();
        EXPECT_FALSE(acceptsConnections(besidePort));
    }
}

} // namespace
} // namespace nimbrel::server::testing
