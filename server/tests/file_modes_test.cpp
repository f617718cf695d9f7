#include "app/command_line.h"
#include "app/commands.h"
#include "test_server.h"

#include <array>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::server::testing {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kPrivateFolder = fs::perms::owner_all;
constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

// "0600" and the like, as ls and chmod write it.
std::string octal(fs::perms mode) {
    std::ostringstream text;
    text << '0' << std::oct << static_cast<unsigned>(mode & fs::perms::all);
    return text.str();
}

std::string modeOf(const fs::path& path) {
    return octal(fs::symlink_status(path).permissions());
}

// Reports every change of a file's attributes (a chmod among them) inside one folder.
class AttributeWatch {
public:
    explicit AttributeWatch(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_ATTRIB), 0) << folder;
    }
    ~AttributeWatch() { close(m_fd); }
    AttributeWatch(const AttributeWatch&) = delete;
    AttributeWatch& operator=(const AttributeWatch&) = delete;

    // Names of the files whose attributes changed since the watch began.
    [[nodiscard]] std::vector<std::string> changed() const {
        std::vector<std::string> names;
        alignas(inotify_event) std::array<char, 8192> buffer{};
        for (ssize_t count = 0; (count = read(m_fd, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                names.emplace_back(event->len > 0 ? event->name : "(the folder)");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

// The usual umask of a login shell, under which an unguarded file comes out 0644.
class UsualUmask {
public:
    UsualUmask() : m_previous(umask(022)) {}
    ~UsualUmask() { umask(m_previous); }
    UsualUmask(const UsualUmask&) = delete;
    UsualUmask& operator=(const UsualUmask&) = delete;

private:
    mode_t m_previous;
};

class FileModesTest : public ServerTest {
protected:
    int run(std::initializer_list<std::string_view> arguments) {
        std::vector<std::string_view> list = {"--data", m_dataText};
        list.insert(list.end(), arguments);
        return runCommand(parseCommandLine(list, defaultSettings()), m_log.log());
    }

    // Every folder 0700 and every file 0600 below the folder, the folder itself included.
    static void expectPrivateTree(const fs::path& folder) {
        EXPECT_EQ(modeOf(folder), octal(kPrivateFolder)) << folder;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_EQ(modeOf(entry.path()), octal(entry.is_directory() ? kPrivateFolder : kPrivateFile))
                << entry.path();
        }
    }

    // Set when the fixture is made, before SetUp starts the server.
    UsualUmask m_umask;
    fs::path m_data = m_dataDir.path() / "data";
    std::string m_dataText = m_data.string();
};

TEST_F(FileModesTest, EverythingTheServerCreatesIsPrivate) {
    const std::string token = signUp("user@gmail.com");
    ASSERT_EQ(get("/ssr/ssr-line/v2rayWinInfo/1", token).statusCode(), 200);
    ASSERT_EQ(get("/ssr/ssr-pay-order/rechargeTypeTwo/1/alipay", token).statusCode(), 200);

    // While the server runs, so the write-ahead log and the shared memory are there too, and before
    // any other command opens the folder (which would narrow what it finds).
    const fs::path database = Storage::fileIn(m_data);
    for (const fs::path& expected : {database, fs::path(database.string() + "-wal"),
                                     fs::path(database.string() + "-shm"), m_data / "outbox"}) {
        EXPECT_TRUE(fs::exists(expected)) << expected;
    }
    EXPECT_EQ(outboxSize(), 1u);
    expectPrivateTree(m_data);

    const fs::path lines = m_dataDir.path() / "new" / "lines";
    ASSERT_EQ(run({"line-configs", lines.string()}), 0);
    expectPrivateTree(lines);
    EXPECT_EQ(std::distance(fs::directory_iterator(lines), {}), 5);
}

TEST_F(FileModesTest, FilesAreBornPrivateNotNarrowedLater) {
    ASSERT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", "first@gmail.com"}}).statusCode(), 200);
    const fs::path lines = m_dataDir.path() / "lines";
    ASSERT_EQ(run({"line-configs", lines.string()}), 0);
    // A line file an older server left readable by everyone.
    fs::permissions(lines / "line-1.json", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);

    const AttributeWatch outbox(m_data / "outbox");
    const AttributeWatch lineFolder(lines);
    ASSERT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", "second@gmail.com"}}).statusCode(), 200);
    ASSERT_EQ(run({"line-configs", lines.string()}), 0);

    EXPECT_EQ(outbox.changed(), std::vector<std::string>{}) << "a mail file's mode was changed after writing";
    EXPECT_EQ(lineFolder.changed(), std::vector<std::string>{}) << "a line file's mode was changed";
    EXPECT_EQ(outboxSize(), 2u);
    expectPrivateTree(m_data / "outbox");
    expectPrivateTree(lines);
}

TEST_F(FileModesTest, DataOfAnOlderServerIsMadePrivateAndStillWorks) {
    signUp("old@gmail.com", "old-password");
    stopServer();
    // What an older server left behind under a usual umask.
    const fs::perms open = kPrivateFile | fs::perms::group_read | fs::perms::others_read;
    const fs::perms openFolder = kPrivateFolder | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(m_data, openFolder);
    fs::permissions(m_data / "outbox", openFolder);
    const fs::path database = Storage::fileIn(m_data);
    fs::permissions(database, open);
    std::ofstream(database.string() + "-shm").close(); // as a crash leaves it
    fs::permissions(database.string() + "-shm", open);

    startServer();
    expectPrivateTree(m_data);
    EXPECT_EQ(logIn("old@gmail.com", "old-password").size(), 64u);
}

TEST_F(FileModesTest, AnExistingFolderForLineFilesKeepsItsMode) {
    // The operator's folder (scripts/run makes one with mkdir -p); only the files are the server's.
    const fs::path lines = m_dataDir.path() / "shared";
    fs::create_directory(lines);
    fs::permissions(lines, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_EQ(run({"line-configs", lines.string()}), 0);
    EXPECT_EQ(modeOf(lines), "0750");
    for (const auto& entry : fs::directory_iterator(lines)) {
        EXPECT_EQ(modeOf(entry.path()), "0600") << entry.path();
    }
}

} // namespace
} // namespace nimbrel::server::testing
