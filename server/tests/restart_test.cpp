/*
 * Checks that a restart keeps accounts, tokens, due dates, pending kicks, line ids, bound devices
 * and orders in both paid and open states. Also checks that the schema is migrated only once and
 * that a file with a newer version is refused. RestartTest's helpers send addresses handed out
 * before the restart to the current port.
 */
#include "storage/schema.h"
#include "test_server.h"

namespace nimbrel::server::testing {
namespace {

class RestartTest : public ServerTest {
protected:
    // Addresses handed out before a restart name the old port; keep their path.
    static std::string pathOf(const std::string& url) { return url.substr(url.find("/ssr/")); }

    Reply confirm(const std::string& url) {
        httplib::Client client("127.0.0.1", m_server->port());
        const auto result = client.Post(pathOf(url) + "/confirm", "", "application/x-www-form-urlencoded");
        // A failed request gives status 0 and an empty body.
        return Reply{result ? result->status : 0, result ? result->body : "", nullptr, {}};
    }
};

TEST_F(RestartTest, AccountsTokensDueDatesAndOrdersSurvive) {
    const std::string token = signUp("keep@gmail.com", "secret-1", "device-1");
    const std::string paidUrl = get("/ssr/ssr-pay-order/rechargeTypeTwo/2/alipay", token).data();
    ASSERT_EQ(confirm(paidUrl).httpStatus, 303);
    const std::string openUrl = get("/ssr/ssr-pay-order/rechargeTypeTwo/1/wxpay", token).data();
    const std::string userId = get("/ssr/ssr-line/v2rayWinInfo/1", token).data()["userId"];
    // The kick is made before the restart, so seeing it afterwards in linkData proves that it was
    // stored.
    ASSERT_TRUE(server().accounts().kick("keep@gmail.com"));
    const std::string dueBefore = get("/ssr/ssr-user/dueDate", token).data();

    restartServer();

    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).data(), dueBefore) << "token and due date kept";
    EXPECT_EQ(get("/ssr/ssr-user/linkData", token).data()["code"], "1") << "a pending kick is kept";
    EXPECT_EQ(get("/ssr/ssr-line/v2rayWinInfo/1", token).data()["userId"], userId) << "line ids are kept";
    // Login tokens are 64 characters long, the same length the other tests check.
    EXPECT_EQ(logIn("keep@gmail.com", "secret-1").size(), 64u);

    EXPECT_NE(get(pathOf(paidUrl)).body.find("支付成功"), std::string::npos);
    EXPECT_EQ(confirm(paidUrl).httpStatus, 303);
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).data(), dueBefore) << "a paid order stays paid";

    EXPECT_NE(get(pathOf(openUrl)).body.find("确认支付"), std::string::npos);
    EXPECT_EQ(confirm(openUrl).httpStatus, 303);
    // The trial ended on 2024-02-01 10:00; the quarter paid before the restart moved it to
    // 2024-05-01, and this month moves it to 2024-06-01.
    EXPECT_EQ(get("/ssr/ssr-user/dueDate", token).data(), "2024-06-01 10:00:00") << "trial + quarter + month";
    // Only the sign-up mail is in the outbox.
    EXPECT_EQ(outboxSize(), 1u);

    const Reply recovered =
        postJson("/ssr/ssr-user/recoverPassword", {{"email", "keep@gmail.com"}, {"deviceId", "device-1"}});
    EXPECT_EQ(recovered.statusCode(), 200) << "the bound device is kept";
}

TEST_F(RestartTest, SchemaIsCreatedOnceAndNewerFilesAreRefused) {
    const std::filesystem::path dataDir = m_dataDir.path() / "data";
    // The server is stopped so the test can open its database file directly.
    stopServer();
    {
        Database database(Storage::fileIn(dataDir));
        EXPECT_EQ(schemaVersion(database), 2);
        EXPECT_EQ(schemaVersion(database), currentSchemaVersion());
        migrateSchema(database); // again: nothing to do
        EXPECT_EQ(schemaVersion(database), 2);
        // Marks the file as having a newer schema than this code knows.
        database.execute("PRAGMA user_version = 99");
    }
    EXPECT_THROW(Storage{dataDir}, DatabaseError);
    {
        Database database(Storage::fileIn(dataDir));
        // Version 2 is put back so the server can start again on the same file.
        database.execute("PRAGMA user_version = 2");
    }
    startServer();
}

} // namespace
} // namespace nimbrel::server::testing
