/*
 * Checks that parseCommandLine turns an argument list into a command, its positional arguments and
 * a ServerSettings built over defaultSettings. Bad input must throw CommandLineError with an exact
 * message. The OperatorCommandTest fixture then runs parsed commands through runCommand against
 * the data folder of the running test server. It verifies add-user, set-line and line-configs
 * through that server's HTTP replies and stored lines.
 */
#include "app/command_line.h"
#include "app/commands.h"
#include "core/time_text.h"
#include "line_user_id.h"
#include "test_server.h"

#include <fstream>

namespace nimbrel::server::testing {
namespace {

// Copies the initializer list into a vector of string_views for parseCommandLine. Every call
// starts from defaultSettings, so only the options given change anything.
CommandLine parse(std::initializer_list<std::string_view> arguments) {
    const std::vector<std::string_view> list(arguments);
    return parseCommandLine(list, defaultSettings());
}

TEST(CommandLineParsing, DefaultsToServingOnLoopback) {
    // Only --data is given, so the command falls back to serve and every other setting shows its
    // default.
    const CommandLine commandLine = parse({"--data", "/tmp/d"});
    EXPECT_EQ(commandLine.command, "serve");
    EXPECT_EQ(commandLine.settings.port, 18199);
    EXPECT_EQ(commandLine.settings.bindAddress, "127.0.0.1");
    EXPECT_EQ(commandLine.settings.dataDir, "/tmp/d");
    EXPECT_EQ(commandLine.settings.acceptedMailDomains,
              (std::vector<std::string>{"@qq.com", "@163.com", "@gmail.com"}));
    EXPECT_EQ(commandLine.settings.recoveryPassword, "860273");
    EXPECT_EQ(commandLine.settings.version.windowsVersion, "0.0.5");
    EXPECT_TRUE(commandLine.settings.adminSecret.empty());
    // Generous limits: a person signing up or mistyping a password never meets them.
    EXPECT_EQ(commandLine.settings.requestDeadline, std::chrono::seconds{20});
    EXPECT_EQ(commandLine.settings.maxConnections, 256u);
    EXPECT_EQ(commandLine.settings.maxConnectionsPerClient, 64u);
    // AttemptLimit pairs a count with a time window and is compared as a whole.
    EXPECT_EQ(commandLine.settings.failedLoginsPerAddress, (AttemptLimit{10, std::chrono::minutes{15}}));
    EXPECT_EQ(commandLine.settings.failedLoginsPerClient, (AttemptLimit{30, std::chrono::minutes{15}}));
    EXPECT_EQ(commandLine.settings.mailsPerAddress, (AttemptLimit{5, std::chrono::minutes{60}}));
    EXPECT_EQ(commandLine.settings.mailsPerClient, (AttemptLimit{20, std::chrono::minutes{60}}));
}

TEST(CommandLineParsing, OptionsOverrideSettings) {
    // Every option is given a non-default value. The values show the parsing rules: the empty
    // entry in "@a.example,,@b.example" is dropped, leaving two domains; port 0 and trial-days 0
    // are accepted; rate options are COUNT/MINUTES.
    const CommandLine commandLine = parse({"--port",
                                           "0",
                                           "--bind",
                                           "0.0.0.0",
                                           "--data",
                                           "d",
                                           "--mail-domains",
                                           "@a.example,,@b.example",
                                           "--recovery-password",
                                           "999000",
                                           "--admin-secret",
                                           "s3",
                                           "--windows-version",
                                           "0.1.0",
                                           "--website",
                                           "https://w.example",
                                           "--contact",
                                           "https://c.example",
                                           "--prices",
                                           "1,2,3",
                                           "--trial-days",
                                           "0",
                                           "--token-days",
                                           "7",
                                           "--public-url",
                                           "http://pay.example",
                                           "--request-seconds",
                                           "5",
                                           "--max-connections",
                                           "1000",
                                           "--max-client-connections",
                                           "100",
                                           "--failed-logins-per-address",
                                           "3/5",
                                           "--failed-logins-per-client",
                                           "50/60",
                                           "--mails-per-address",
                                           "2/1440",
                                           "--mails-per-client",
                                           "200/30"});
    const ServerSettings& settings = commandLine.settings;
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.bindAddress, "0.0.0.0");
    EXPECT_EQ(settings.acceptedMailDomains, (std::vector<std::string>{"@a.example", "@b.example"}));
    EXPECT_EQ(settings.recoveryPassword, "999000");
    EXPECT_EQ(settings.adminSecret, "s3");
    EXPECT_EQ(settings.version.windowsVersion, "0.1.0");
    EXPECT_EQ(settings.version.website, "https://w.example");
    EXPECT_EQ(settings.version.contact, "https://c.example");
    // "1,2,3" is read as month, quarter and year, so quarter is 2.
    EXPECT_EQ(settings.prices.quarter, 2);
    EXPECT_EQ(settings.trialPeriod, std::chrono::days{0});
    EXPECT_EQ(settings.tokenLifetime, std::chrono::days{7});
    EXPECT_EQ(settings.publicBaseUrl, "http://pay.example");
    EXPECT_EQ(settings.requestDeadline, std::chrono::seconds{5});
    EXPECT_EQ(settings.maxConnections, 1000u);
    EXPECT_EQ(settings.maxConnectionsPerClient, 100u);
    EXPECT_EQ(settings.failedLoginsPerAddress, (AttemptLimit{3, std::chrono::minutes{5}}));
    EXPECT_EQ(settings.failedLoginsPerClient, (AttemptLimit{50, std::chrono::minutes{60}}));
    // "2/1440" means 2 per 1440 minutes. That equals one day, because chrono durations compare
    // across units.
    EXPECT_EQ(settings.mailsPerAddress, (AttemptLimit{2, std::chrono::days{1}}));
    EXPECT_EQ(settings.mailsPerClient, (AttemptLimit{200, std::chrono::minutes{30}}));
}

TEST(CommandLineParsing, CommandsTakeTheirArgumentsAndOptionsAnywhere) {
    // Options may come after the command's positional arguments. --days fills its own field and is
    // not counted as an argument.
    const CommandLine addUser =
        parse({"--data", "d", "add-user", "a@gmail.com", "pw-123456", "--days", "90"});
    EXPECT_EQ(addUser.command, "add-user");
    EXPECT_EQ(addUser.arguments, (std::vector<std::string>{"a@gmail.com", "pw-123456"}));
    EXPECT_EQ(addUser.days, 90);
    EXPECT_EQ(parse({"kick", "a@gmail.com", "--data", "d"}).arguments,
              (std::vector<std::string>{"a@gmail.com"}));
    EXPECT_EQ(parse({"--data", "d", "set-line", "1", "127.0.0.1", "20001"}).arguments.size(), 3u);
    // Help is accepted without --data, as both --help and -h.
    EXPECT_EQ(parse({"--help"}).command, "help");
    EXPECT_EQ(parse({"--data", "d", "-h"}).command, "help");
}

TEST(CommandLineParsing, MistakesAreExplained) {
    // Each case is an argument list and the exact message its CommandLineError must carry. The
    // cases pin the ranges: port 0 to 65535, request-seconds 1 to 3600, counts 1 to 1000000,
    // window minutes 1 to 10080. They also pin the argument counts: serve 0, kick 1, add-user 2.
    // Note that --token-days 0 is refused while --trial-days 0 was accepted above.
    const struct {
        std::vector<std::string_view> arguments;
        const char* message;
    } cases[] = {
        {{"--port", "1"}, "--data DIR is required"},
        {{"--data"}, "--data needs a value"},
        {{"--data", "d", "--colour", "red"}, "unknown option --colour"},
        {{"--data", "d", "--port", "70000"}, "--port needs a whole number from 0 to 65535"},
        {{"--data", "d", "--port", "80x"}, "--port needs a whole number from 0 to 65535"},
        {{"--data", "d", "--prices", "1,2"}, "--prices needs three numbers: MONTH,QUARTER,YEAR"},
        {{"--data", "d", "--token-days", "0"}, "--token-days needs a whole number from 1 to 36500"},
        {{"--data", "d", "--request-seconds", "0"}, "--request-seconds needs a whole number from 1 to 3600"},
        {{"--data", "d", "--max-connections", "0"}, "--max-connections needs a whole number from 1 to 10000"},
        {{"--data", "d", "--failed-logins-per-address", "10"},
         "--failed-logins-per-address needs COUNT/MINUTES, e.g. 10/15"},
        {{"--data", "d", "--mails-per-client", "0/60"},
         "--mails-per-client needs a whole number from 1 to 1000000"},
        {{"--data", "d", "--mails-per-address", "5/x"},
         "--mails-per-address needs a whole number from 1 to 10080"},
        {{"--data", "d", "launch"}, "unknown command launch"},
        {{"--data", "d", "kick"}, "kick takes 1 argument(s)"},
        {{"--data", "d", "add-user", "a@gmail.com"}, "add-user takes 2 argument(s)"},
        {{"--data", "d", "serve", "extra"}, "serve takes 0 argument(s)"},
    };
    for (const auto& c : cases) {
        // A parse that does not throw records a failure naming the case. Any exception other than
        // CommandLineError escapes and fails the test.
        try {
            static_cast<void>(parseCommandLine(c.arguments, defaultSettings()));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const CommandLineError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

class OperatorCommandTest : public ServerTest {
protected:
    // Prepends --data pointing at the server's own data folder, so the command changes the store
    // the running server reads. It returns runCommand's exit code and sends the command's log to
    // m_log.
    int run(std::initializer_list<std::string_view> arguments) {
        std::vector<std::string_view> list = {"--data", m_dataText};
        list.insert(list.end(), arguments);
        return runCommand(parseCommandLine(list, defaultSettings()), m_log.log());
    }

    std::string m_dataText = (m_dataDir.path() / "data").string();
};

TEST_F(OperatorCommandTest, AddUserCreatesOrResetsAnAccount) {
    // Creates the account with 30 days. The login and linkData request that follow show that the
    // server sees it at once.
    ASSERT_EQ(run({"add-user", "demo@gmail.com", "first-password", "--days", "30"}), 0);
    const std::string token = logIn("demo@gmail.com", "first-password");
    EXPECT_EQ(get("/ssr/ssr-user/linkData", token).data()["code"], "0");

    // Running add-user on an existing address resets its password and days instead of failing.
    ASSERT_EQ(run({"add-user", "demo@gmail.com", "second-password", "--days", "0"}), 0);
    // The token from before the reset now gets envelope status 440.
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).statusCode(), 440) << "a reset ends earlier logins";
    const std::string second = logIn("demo@gmail.com", "second-password");
    // The old password is refused with 500 after the reset.
    EXPECT_EQ(postJson("/ssr/ssr-user/login", {{"email", "demo@gmail.com"}, {"passWord", "first-password"}})
                  .statusCode(),
              500);
    // Zero days: due now (the command line runs on the real clock).
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", second).data().get<std::string>().substr(0, 10),
              formatLocalDateTime(systemClock()()).substr(0, 10));
    // The password given on the command line must never reach the log.
    EXPECT_EQ(m_log.text().find("first-password"), std::string::npos);
}

TEST_F(OperatorCommandTest, SetLineMovesTheLineServer) {
    ASSERT_EQ(run({"set-line", "2", "127.0.0.1", "23456"}), 0);
    const std::string token = signUp("user@gmail.com");
    EXPECT_EQ(get("/ssr/ssr-line/v2rayWinInfo/2", token).data()["port"], "23456");

    // Every one of these parses, but runCommand refuses it with exit code 2: a non-numeric id,
    // port 0, port 65536, and a host containing a space.
    for (const auto& bad : std::vector<std::vector<std::string_view>>{{"set-line", "x", "127.0.0.1", "1"},
                                                                      {"set-line", "2", "127.0.0.1", "0"},
                                                                      {"set-line", "2", "127.0.0.1", "65536"},
                                                                      {"set-line", "2", "bad host", "80"}}) {
        // Built by hand because run() only takes an initializer_list.
        std::vector<std::string_view> list = {"--data", m_dataText};
        list.insert(list.end(), bad.begin(), bad.end());
        EXPECT_EQ(runCommand(parseCommandLine(list, defaultSettings()), m_log.log()), 2);
    }
    // A well-formed but unknown line id gives 1, which keeps it distinct from invalid input's 2.
    EXPECT_EQ(run({"set-line", "42", "127.0.0.1", "80"}), 1);
}

TEST_F(OperatorCommandTest, LineConfigsAcceptTheIdTheClientRestores) {
    const std::filesystem::path folder = m_dataDir.path() / "lines";
    // line-configs writes one V2Ray server config per line into the folder, named line-<id>.json
    // for ids 1 to 5.
    ASSERT_EQ(run({"line-configs", folder.string()}), 0);
    const std::string token = signUp("user@gmail.com");
    for (int id = 1; id <= 5; ++id) {
        const std::filesystem::path file = folder / ("line-" + std::to_string(id) + ".json");
        ASSERT_TRUE(std::filesystem::exists(file));
        // Masked to the permission bits, the file must be readable and writable by its owner
        // alone.
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const nlohmann::json config = nlohmann::json::parse(std::ifstream(file));
        const nlohmann::json& inbound = config["inbounds"][0];
        const nlohmann::json credentials =
            get("/ssr/ssr-line/v2rayWinInfo/" + std::to_string(id), token).data();
        EXPECT_EQ(inbound["protocol"], "vmess");
        // The API serves the port as text, while the config stores it as a number.
        EXPECT_EQ(inbound["port"], std::stoi(credentials["port"].get<std::string>()));
        // The served userId passes through restoreUserId, as the client does. The config's client
        // id must equal that restored form.
        EXPECT_EQ(inbound["settings"]["clients"][0]["id"],
                  nimbrel::restoreUserId(credentials["userId"].get<std::string>()));
        EXPECT_EQ(config["outbounds"][0]["protocol"], "freedom");
    }
}

} // namespace
} // namespace nimbrel::server::testing
