/*
 * Runs the built server program as a child process in a temporary folder and checks it from the
 * outside: the port it prints, an HTTP probe, how it ends on SIGTERM, and its exit codes and
 * messages. start launches the program, and listeningPort polls that process's output until the
 * bound port appears or the process exits. Tests pass port 0 and read the real port back. The
 * expected exit codes are 0 for a clean stop or for help, 1 for a busy port or an unusable data
 * path, and 2 for bad arguments.
 */
#include "child_process.h"
#include "test_server.h"

#include <csignal>
#include <regex>

namespace nimbrel::server::testing {
namespace {

// The built program itself, as a provider starts it.
class ExecutableTest : public ::testing::Test {
protected:
    std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments,
                                        const std::string& name = "server") {
        // Each process gets a log file named after name inside the temporary folder, so tests that
        // start several processes give each its own name ("first", "second", "wrong", "help") to
        // keep the logs apart.
        return std::make_unique<ChildProcess>(NIMBREL_ACCOUNT_SERVER_PATH, arguments, m_dir.path(),
                                              m_dir.path() / (name + ".log"));
    }

    // The port from the "listening on" line.
    static int listeningPort(ChildProcess& process) {
        int port = 0;
        // The predicate stops the wait as soon as the port is known or the process has exited, so
        // a server that dies at startup does not hold the test for the whole wait.
        const bool listening = waitUntil([&] {
            std::smatch match;
            const std::string output = process.output();
            if (std::regex_search(output, match,
                                  std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)"))) {
                port = std::stoi(match[1]);
            }
            return port != 0 || !process.running();
        });
        // EXPECT rather than ASSERT, because a static helper cannot return early the way ASSERT
        // does; callers check the returned 0 with ASSERT_GT instead.
        EXPECT_TRUE(listening);
        return port;
    }

    TemporaryDirectory m_dir;
};

TEST_F(ExecutableTest, ServesUntilTerminatedAndKeepsItsData) {
    const std::string data = (m_dir.path() / "data").string();
    // Port 0 lets the operating system pick a free port, which is why the real one must be read
    // from the output.
    auto server = start({"--data", data, "--port", "0"});
    const int port = listeningPort(*server);
    ASSERT_GT(port, 0) << server->output();

    httplib::Client client("127.0.0.1", port);
    const auto probe = client.Get("/ssr/app/version");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);

    // SIGTERM must end the program in an orderly way: exit code 0, with the database file still in
    // the data folder.
    server->sendSignal(SIGTERM);
    EXPECT_EQ(server->wait(), 0);
    EXPECT_TRUE(std::filesystem::exists(Storage::fileIn(data)));
}

TEST_F(ExecutableTest, BusyPortAndBadArgumentsFailWithAMessage) {
    const std::string data = (m_dir.path() / "data").string();
    auto first = start({"--data", data, "--port", "0"}, "first");
    const int port = listeningPort(*first);
    ASSERT_GT(port, 0);

    // The first server is still running and holds this port, so the second must fail to bind, exit
    // with 1 and name the address in its message.
    auto second = start({"--data", data, "--port", std::to_string(port)}, "second");
    EXPECT_EQ(second->wait(), 1);
    EXPECT_NE(second->output().find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << second->output();

    auto wrong = start({"--data", data, "--port", "many"}, "wrong");
    EXPECT_EQ(wrong->wait(), 2);
    EXPECT_NE(wrong->output().find("--port needs a whole number"), std::string::npos);
    EXPECT_NE(wrong->output().find("usage:"), std::string::npos);

    auto help = start({"--help"}, "help");
    EXPECT_EQ(help->wait(), 0);
    EXPECT_NE(help->output().find("add-user EMAIL PASSWORD"), std::string::npos);
}

TEST_F(ExecutableTest, UnwritableDataDirectoryFailsWithAMessage) {
    const std::filesystem::path file = m_dir.path() / "not-a-directory";
    // A regular file where the data folder should be, so the server cannot create its folder there
    // and must exit with 1 and a message prefixed by its program name.
    std::ofstream(file) << "x";
    auto server = start({"--data", file.string(), "--port", "0"});
    EXPECT_EQ(server->wait(), 1);
    EXPECT_NE(server->output().find("nimbrel-account-server: "), std::string::npos) << server->output();
}

} // namespace
} // namespace nimbrel::server::testing
