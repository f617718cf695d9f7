/*
 * Checks the login page against the scripted account server of a ClientTestEnvironment, which
 * answers only the paths a case sets. fourForms walks the login, sign-up, recovery and
 * code-confirmation forms, with the checks the client makes on its own and a screenshot of each.
 * The other two cases script the login path, once for a slow refusal and once for a success. init
 * removes the stored token before each case, so the token compare sees only what that case writes.
 */
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "login/login_card_state.h"
#include "shell/app_services.h"
#include "shell/toast.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "ui/page_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The login page as the user sees it: the four forms, busy state, notices and the way to "/home".
class LoginPageTest : public QObject {
    Q_OBJECT

private:
    ClientTestEnvironment m_client;

    // The card state comes from the loginCard item's card property; null when the item is absent.
    static LoginCardState* cardOf(const UiHarness& ui) {
        QQuickItem* card = ui.find("loginCard");
        return card ? card->property("card").value<LoginCardState*>() : nullptr;
    }
    // Sets the text and then invokes the item's textEdited, so whatever listens for edits sees the
    // change as typed.
    static void type(const UiHarness& ui, const QString& field, const QString& text) {
        QQuickItem* input = ui.find(field + "Input");
        QVERIFY2(input, qPrintable(field));
        input->setProperty("text", text);
        QMetaObject::invokeMethod(input, "textEdited");
    }
    // Checks the texts in order and logs the first one missing, so a failed QVERIFY names it.
    static bool shown(const UiHarness& ui, const QStringList& texts) {
        for (const QString& text : texts) {
            if (!ui.findText(text)) {
                qWarning() << "not shown:" << text;
                return false;
            }
        }
        return true;
    }
    // A field counts as shown only when its input item is visible and its placeholder equals the
    // hint.
    static bool placeholderShown(const UiHarness& ui, const QString& field, const QString& hint) {
        QQuickItem* input = ui.find(field + "Input");
        return input && input->isVisible() && input->property("placeholderText").toString() == hint;
    }

private slots:
    void initTestCase() { page_fixture::useAccountServer(m_client); }

    void init() { PreferenceStore::remove(preference_key::token); }

    void fourForms() {
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        AppServices::toast().dismiss();
        LoginCardState* card = cardOf(ui);
        QVERIFY(card);

        QVERIFY(shown(ui, {"Nimbrel加速器", "忘记密码？", "登录", "注册"}));
        QVERIFY(placeholderShown(ui, "userField", "用户名"));
        QVERIFY(placeholderShown(ui, "passwordField", "密码"));
        // The confirm field is absent from the login form.
        QVERIFY(!ui.findText("确认密码"));
        // The user field asks for an e-mail keyboard.
        QVERIFY(ui.find("userFieldInput")->property("inputMethodHints").toInt() & Qt::ImhEmailCharactersOnly);
        page_fixture::screenshot(ui, "login-1-login");

        UiHarness::click(ui.findText("注册"));
        QCOMPARE(card->form(), LoginCardState::Form::Signup);
        QVERIFY(placeholderShown(ui, "confirmPasswordField", "确认密码"));
        QVERIFY(!ui.findText("忘记密码？"));
        // Each local check fails at once: no address form, a five-character password and a
        // different confirmation, so all three errors are on screen right after the click, with no
        // wait.
        type(ui, "userField", "abc");
        type(ui, "passwordField", "12345");
        type(ui, "confirmPasswordField", "54321");
        UiHarness::click(ui.find("submitButton"));
        QVERIFY(shown(ui, {"邮箱错误!", "密码不能小于6位", "Password do not match!"}));
        page_fixture::screenshot(ui, "login-2-signup-errors");

        // Back to login first, since the recovery link is not in the sign-up form.
        UiHarness::click(ui.findText("登录"));
        UiHarness::click(ui.findText("忘记密码？"));
        QVERIFY(shown(ui, {"重置密码", "点击重置您的账号密码！", "返回"}));
        QVERIFY(placeholderShown(ui, "userField", "用户名"));
        QVERIFY(!ui.find("passwordFieldInput")->isVisible());
        page_fixture::screenshot(ui, "login-3-recover");
        UiHarness::click(ui.findText("返回"));
        QCOMPARE(card->form(), LoginCardState::Form::Login);

        // With the send-mail path answering, a valid sign-up moves on to the code form; QTRY waits
        // for that answer.
        m_client.server().setJson("/ssr/ssr-user/sentMail", R"({"statusCode":200,"statusText":"ok"})");
        UiHarness::click(ui.findText("注册"));
        type(ui, "userField", "me@gmail.com");
        type(ui, "passwordField", "123456");
        type(ui, "confirmPasswordField", "123456");
        UiHarness::click(ui.find("submitButton"));
        QTRY_COMPARE(card->form(), LoginCardState::Form::ConfirmSignup);
        QVERIFY(
            shown(ui, {"验证码已发送，收件箱或垃圾箱获取验证码以验证！", "验证", "未收到验证码", "返回"}));
        QVERIFY(placeholderShown(ui, "codeField", "验证码"));
        // An empty code is refused on the spot with its own message.
        UiHarness::click(ui.find("submitButton"));
        QVERIFY(shown(ui, {"Confirmation code is empty"}));
        page_fixture::screenshot(ui, "login-4-code");
    }

    void busyDisablesTheLinksAndAnErrorIsNoticed() {
        // Delaying the refusal by 400 ms keeps the card busy long enough to see the spinner and
        // the disabled links right after the click.
        ScriptedServer::Reply slow;
        slow.body = R"({"statusCode":500,"statusText":"账号或密码错误"})";
        slow.delayMs = 400;
        m_client.server().setReply("/ssr/ssr-user/login", slow);
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        type(ui, "userField", "me@qq.com");
        type(ui, "passwordField", "123456");
        UiHarness::click(ui.find("submitButton"));
        QVERIFY(ui.find("submitBusy")->property("running").toBool());
        QVERIFY(!ui.find("switchAuthButton")->isEnabled());
        QVERIFY(!ui.find("forgotPasswordButton")->isEnabled());
        page_fixture::screenshot(ui, "login-5-busy");
        // The links come back once the answer arrives, and the server's statusText is shown as the
        // error notice.
        QTRY_VERIFY(ui.find("switchAuthButton")->isEnabled());
        QVERIFY(!ui.find("submitBusy")->property("running").toBool());
        QVERIFY(shown(ui, {"Error", "账号或密码错误"}));
        page_fixture::screenshot(ui, "login-6-error");
    }

    void successPlaysTheExitAndOpensHome() {
        // The data field is the token the client stores.
        m_client.server().setJson("/ssr/ssr-user/login",
                                  R"({"statusCode":200,"statusText":"ok","data":"tok-ui"})");
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        type(ui, "userField", "me@qq.com");
        type(ui, "passwordField", "123456");
        UiHarness::click(ui.find("submitButton"));
        QVERIFY(ui.waitForPage("HomePage", 10000));
        QCOMPARE(AppServices::navigator().currentRoute(), QString("/home"));
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("tok-ui"));
        // Retried, because the login page leaves only after its exit, which can end after the home
        // page has arrived.
        QTRY_VERIFY(!ui.find("LoginPage"));
    }
};

NIMBREL_UI_TEST_MAIN(LoginPageTest)
#include "login_page_test.moc"
