/*
 * Checks that email addresses match without regard to case across login, mail codes, registration,
 * password recovery, kick and the add-user command. The spelling first used is the one stored, and
 * accepted domains are still compared exactly. The last test builds an older data file holding two
 * accounts whose addresses differ only in case, then restarts the server. It checks that the
 * schema upgrade keeps both accounts and that logins reach the right one.
 */
#include "app/command_line.h"
#include "app/commands.h"
#include "crypto/password_hasher.h"
#include "storage/schema.h"
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class EmailCaseTest : public ServerTest {
protected:
    // Posts a login with the given spelling. The envelope status is 200 on success and 500 on a
    // wrong password.
    Reply login(const std::string& email, const std::string& password) {
        return postJson("/ssr/ssr-user/login", {{"email", email}, {"passWord", password}});
    }
};

TEST_F(EmailCaseTest, AnAddressIsOneAccountWhateverItsCase) {
    const std::string token = signUp("Foo.Bar@qq.com", "secret-1", "device-1");
    ASSERT_FALSE(token.empty());

    // Every spelling logs into the one account. On sentMail, only spellings ending exactly in
    // "@qq.com" reach the already-registered message; the capitalised domains fail the domain
    // check instead.
    for (const char* spelling : {"Foo.Bar@qq.com", "foo.bar@qq.com", "FOO.BAR@QQ.COM", "fOO.bAR@Qq.CoM"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(login(spelling, "secret-1").statusCode(), 200);
        EXPECT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", spelling}}).statusText(),
                  std::string_view(spelling).ends_with("@qq.com")
                      ? "该邮箱已注册，请直接登录"
                      : "仅支持以下邮箱注册：@qq.com、@163.com、@gmail.com")
            << "the accepted domains stay exact, as the client checks them";
    }
    // Registering a lowercase spelling of the same address is refused as already registered.
    const Reply again = postJson("/ssr/ssr-user/register", {{"email", "foo.bar@qq.com"},
                                                            {"passWord", "other-secret"},
                                                            {"deviceId", "device-2"},
                                                            {"randomCode", "123456"}});
    EXPECT_EQ(again.statusText(), "该邮箱已注册，请直接登录");

    // kick matches any case. Afterwards the old token's linkData reports code "1" instead of the
    // "0" a valid login gets.
    EXPECT_TRUE(server().accounts().kick("FOO.BAR@qq.com"));
    EXPECT_EQ(get("/ssr/ssr-user/linkData", token).data()["code"], "1");
    // Recovery with a mixed-case address and the original device id succeeds. The login that
    // follows uses the default recovery password.
    EXPECT_EQ(
        postJson("/ssr/ssr-user/recoverPassword", {{"email", "foo.BAR@qq.com"}, {"deviceId", "device-1"}})
            .statusCode(),
        200);
    EXPECT_EQ(login("foo.bar@qq.com", "860273").statusCode(), 200);

    const std::string dataDir = (m_dataDir.path() / "data").string();
    const std::vector<std::string_view> command = {"--data", dataDir, "add-user", "FOO.bar@qq.com",
                                                   "operator-set"};
    // add-user with the address in capitals resets the existing account instead of adding a second
    // one.
    ASSERT_EQ(runCommand(parseCommandLine(command, defaultSettings()), m_log.log()), 0);
    EXPECT_EQ(login("Foo.Bar@qq.com", "operator-set").statusCode(), 200) << "the operator reset the account";

    // One account, and it keeps the spelling it was made with.
    const auto lock = server().storage().lock();
    // Read directly under the storage lock: exactly one row, in the spelling used at sign-up.
    Statement rows = server().storage().database().prepare("SELECT email FROM accounts");
    std::vector<std::string> emails;
    while (rows.step()) {
        emails.push_back(rows.text(0));
    }
    EXPECT_EQ(emails, std::vector<std::string>{"Foo.Bar@qq.com"});
}

TEST_F(EmailCaseTest, CodesBelongToTheAddressNotItsSpelling) {
    ASSERT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", "New.User@qq.com"}}).statusCode(), 200);
    // The second request differs only in case, so it meets the per-address resend wait.
    EXPECT_EQ(postJson("/ssr/ssr-user/sentMail", {{"email", "new.user@qq.com"}}).statusText(),
              "验证码发送过于频繁，请1分钟后再试");
    const Reply registered =
        postJson("/ssr/ssr-user/register", {{"email", "new.user@qq.com"},
                                            {"passWord", "secret-1"},
                                            {"deviceId", "device-1"},
                                            {"randomCode", mailedCode("New.User@qq.com")}});
    ASSERT_EQ(registered.statusCode(), 200) << registered.body;
    // The stored address is the spelling given at registration, not the one used to request the
    // code.
    EXPECT_EQ(account("NEW.USER@qq.com").email, "new.user@qq.com")
        << "the spelling the account was made with";
}

// A file from before case folding may hold two accounts whose addresses differ only in case.
TEST_F(EmailCaseTest, OlderFileWithTwoSpellingsKeepsBoth) {
    const std::filesystem::path dataDir = m_dataDir.path() / "data";
    // The server is stopped so the database file can be edited directly.
    stopServer();
    {
        Database database(Storage::fileIn(dataDir));
        // Dropping the case-insensitive index and setting user_version to 1 makes the file look
        // like the older schema. That lets two case twins be inserted.
        database.execute("DROP INDEX accounts_by_email_nocase");
        database.execute("PRAGMA user_version = 1");
        PasswordHasher hasher;
        AccountStore accounts(database);
        const Seconds now = m_clock.now();
        const std::string older = hasher.hash("older-password");
        const std::string newer = hasher.hash("newer-password");
        accounts.create(NewAccount{"Twin@qq.com", older, "", now + std::chrono::days{30}, now});
        accounts.create(NewAccount{"twin@qq.com", newer, "", now + std::chrono::days{30}, now});
        // A code pending for a spelling in capitals.
        MailCodeStore(database).put("Pending@qq.com",
                                    PendingCode{"digest", now, now + std::chrono::hours{1}, 0});
    }
    // The restart upgrades the file. The checks below run under the storage lock.
    startServer();
    {
        const auto lock = server().storage().lock();
        EXPECT_EQ(schemaVersion(server().storage().database()), currentSchemaVersion());
        // Exactly one pair of accounts differs only in case.
        EXPECT_EQ(server().storage().accounts().countCaseTwins(), 1);
        EXPECT_TRUE(server().storage().mailCodes().find("pending@qq.com")) << "pending codes are kept";
    }
    const struct {
        const char* email;
        const char* password;
        int statusCode;
    } cases[] = {
        {"Twin@qq.com", "older-password", 200}, {"twin@qq.com", "newer-password", 200},
        {"Twin@qq.com", "newer-password", 500}, {"twin@qq.com", "older-password", 500},
        {"TWIN@qq.com", "older-password", 200}, // another spelling reaches the older account
        {"TWIN@qq.com", "newer-password", 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(login(c.email, c.password).statusCode(), c.statusCode) << c.email << " / " << c.password;
    }
}

} // namespace
} // namespace nimbrel::server::testing
