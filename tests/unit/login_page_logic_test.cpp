/*
 * Integration tests for LoginPageLogic, which builds a LoginCardState and wires its callbacks to
 * an account server; here that server is a ScriptedServer that page_fixture::useAccountServer sets
 * up once per run. Each test scripts replies per path under /ssr/ssr-user/, drives the card as a
 * user would, and waits for the busy state to end. It then checks the recorded request bodies, the
 * card's notice and form, the stored token, the navigator and the captured log. Replies use a JSON
 * envelope of statusCode, statusText and optional data: a 200 carries the token in data, and a
 * 500's statusText becomes the notice text.
 */
#include "backend/http_manager.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "login/login_page_logic.h"
#include "platform/device_id.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"
#include "ui/page_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using Form = LoginCardState::Form;

// The login page's callbacks against a scripted account server: what is sent, what the card shows.
class LoginPageLogicTest : public QObject {
    Q_OBJECT

private:
    ClientTestEnvironment m_client;
    std::unique_ptr<LoginPageLogic> m_page;
    // Non-owning: the card belongs to m_page and is replaced by a new one in each init.
    LoginCardState* m_card = nullptr;

    // Builds a compact JSON reply body; a null data leaves the data key out, while an empty but
    // non-null string would still add it.
    static QByteArray envelope(int statusCode, const QString& statusText, const QString& data = {}) {
        QJsonObject object{{"statusCode", statusCode}, {"statusText", statusText}};
        if (!data.isNull())
            object.insert("data", data);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    static QJsonObject bodyOf(const ScriptedServer::Request& request) {
        return QJsonDocument::fromJson(request.body).object();
    }
    // Requests the scripted server recorded for one endpoint under the account path; tests read
    // last() as the most recent.
    [[nodiscard]] QList<ScriptedServer::Request> sent(const QByteArray& path) const {
        return m_client.server().requestsTo("/ssr/ssr-user/" + path);
    }
    // Presses the form's submit button and waits until the card is no longer busy.
    void submit() {
        m_card->submit();
        // The reply arrives through the event loop, so QTRY_VERIFY spins it until the card's
        // callback has completed.
        QTRY_VERIFY(!m_card->isBusy());
    }
    // A null confirm copies the password, so sign-up passes the match check unless a test gives a
    // different confirm.
    void fill(const QString& name, const QString& password, const QString& confirm = {}) {
        m_card->setName(name);
        m_card->setPassword(password);
        m_card->setConfirmPassword(confirm.isNull() ? password : confirm);
    }
    // Scripts a 200 from sentMail, the reply that moves a sign-up to the code form, then signs up
    // with the given email.
    void reachCodeForm(const QString& email) {
        m_client.server().setJson("/ssr/ssr-user/sentMail", envelope(200, "ok"));
        m_card->switchAuthMode();
        fill(email, "pass123");
        submit();
        QCOMPARE(m_card->form(), Form::ConfirmSignup);
    }

private slots:
    // Points the client at the scripted account server once for the whole run.
    void initTestCase() { page_fixture::useAccountServer(m_client); }

    // Clears UI services and any stored token so each test starts logged out, and keeps notices up
    // for a minute so they cannot vanish before the assertions read them.
    void init() {
        AppServices::resetUi();
        PreferenceStore::remove(preference_key::token);
        m_page = std::make_unique<LoginPageLogic>();
        m_card = m_page->card();
        m_card->setNoticeDisplayMs(60000);
    }

    // Destroys the page after each test, before the next init builds another.
    void cleanup() { m_page.reset(); }

    // Compares each message the page sets with its expected text, and checks that the five texts
    // the page leaves alone keep the card's defaults.
    void cardIsConfiguredAsThePage() {
        QCOMPARE(m_card->title(), QString("Nimbrel加速器"));
        QCOMPARE(m_card->form(), Form::Login);
        const LoginMessages m = m_card->messages();
        const QList<QPair<QString, QString>> table{
            {m.userHint, "用户名"},
            {m.passwordHint, "密码"},
            {m.confirmPasswordHint, "确认密码"},
            {m.forgotPasswordButton, "忘记密码？"},
            {m.loginButton, "登录"},
            {m.signupButton, "注册"},
            {m.recoverPasswordIntro, "重置密码"},
            {m.recoverPasswordDescription, "点击重置您的账号密码！"},
            {m.recoverPasswordButton, "重置密码"},
            {m.goBackButton, "返回"},
            {m.recoverPasswordSuccess, "密码重置成功\n重置后密码：860273"},
            {m.signUpSuccess, "注册成功！"},
            {m.confirmSignupIntro, "验证码已发送，收件箱或垃圾箱获取验证码以验证！"},
            {m.confirmationCodeHint, "验证码"},
            {m.confirmSignupButton, "验证"},
            {m.resendCodeButton, "未收到验证码"},
            {m.resendCodeSuccess, "新的邮件已经发送，请注意查看！"},
            // The card's own texts stay.
            {m.confirmPasswordError, "Password do not match!"},
            {m.confirmationCodeValidationError, "Confirmation code is empty"},
            {m.confirmSignupSuccess, "Account confirmed."},
            {m.errorTitle, "Error"},
            {m.successTitle, "Success"},
        };
        for (const auto& [actual, expected] : table)
            QCOMPARE(actual, expected);
    }

    // A 200 reply stores its data as the token and starts the exit; the route changes only after
    // exitAnimationFinished. The log keeps the name but no line may contain the password.
    void loginSendsEmailAndPasswordThenOpensHome() {
        m_client.server().setJson("/ssr/ssr-user/login", envelope(200, "ok", "token-abc"));
        LogCapture log;
        fill("user@qq.com", "secret-pw");
        submit();
        QCOMPARE(sent("login").size(), 1);
        QCOMPARE(bodyOf(sent("login").last()),
                 (QJsonObject{{"email", "user@qq.com"}, {"passWord", "secret-pw"}}));
        QVERIFY(m_card->isExiting());
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("token-abc"));

        // Before the exit animation ends, the navigator is still at its start route.
        QCOMPARE(AppServices::navigator().currentRoute(), Navigator::kStartRoute);
        m_card->exitAnimationFinished();
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/home"});

        QVERIFY(log.lines().contains("Name: user@qq.com"));
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("secret-pw"), qPrintable(line));
    }

    // A 500 reply shows its statusText as the error notice and leaves a token stored earlier
    // untouched.
    void loginRefusedShowsTheServersMessage() {
        m_client.server().setJson("/ssr/ssr-user/login", envelope(500, "账号或密码错误"));
        PreferenceStore::write(preference_key::token, "earlier");
        fill("user@qq.com", "wrong-pw");
        submit();
        QCOMPARE(m_card->noticeTitle(), QString("Error"));
        QCOMPARE(m_card->noticeText(), QString("账号或密码错误"));
        QCOMPARE(m_card->form(), Form::Login);
        QVERIFY(!m_card->isExiting());
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("earlier"));
    }

    void noReplyEndsTheBusyStateWithAReadableMessage_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("login") << "login";
        QTest::newRow("signup") << "signup";
        QTest::newRow("recover") << "recover";
    }
    // Every endpoint closes the connection without replying; each form must still leave the busy
    // state, unlock the links and show the fixed network-error text.
    void noReplyEndsTheBusyStateWithAReadableMessage() {
        QFETCH(QString, form);
        ScriptedServer::Reply closed;
        closed.closeWithoutReply = true;
        for (const QByteArray path : {"login", "sentMail", "recoverPassword"})
            m_client.server().setReply("/ssr/ssr-user/" + path, closed);
        fill("user@qq.com", "secret-pw");
        if (form == "signup")
            m_card->switchAuthMode();
        if (form == "recover")
            m_card->showRecoverForm();
        submit();
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Error);
        QCOMPARE(m_card->noticeText(), QString("网络错误，请稍后重试"));
        QVERIFY(m_card->linksEnabled());
    }

    void signupOutsideTheAcceptedDomainsSendsNothing_data() {
        QTest::addColumn<QString>("email");
        QTest::newRow("other provider") << "someone@outlook.com";
        QTest::newRow("upper-case domain") << "someone@QQ.COM";
    }
    // Sign-up with an email outside the accepted domains is stopped in the client: a notice
    // appears, the form stays, and no request reaches the server. Domain matching is
    // case-sensitive, so the upper-case row is refused too.
    void signupOutsideTheAcceptedDomainsSendsNothing() {
        QFETCH(QString, email);
        const qsizetype before = m_client.server().requests().size();
        m_card->switchAuthMode();
        fill(email, "pass123");
        submit();
        QCOMPARE(m_card->noticeText(), QString("抱歉，请您使用 qq、163、gmail 邮箱"));
        QCOMPARE(m_card->form(), Form::Signup);
        // Waits briefly so that a request sent anyway would have time to be recorded before the
        // counts are compared.
        QTest::qWait(50);
        QCOMPARE(m_client.server().requests().size(), before);
    }

    // Walks through sign-up, resend, a wrong code and a right code: both mail requests carry only
    // the email, a refused register keeps the code form, and the accepted one stores the returned
    // token and routes home after the exit animation.
    void signupConfirmAndResend() {
        LogCapture log;
        const qsizetype mailsBefore = sent("sentMail").size();
        reachCodeForm("new@163.com");
        QCOMPARE(sent("sentMail").size(), mailsBefore + 1);
        QCOMPARE(bodyOf(sent("sentMail").last()), (QJsonObject{{"email", "new@163.com"}}));

        // "未收到验证码" mails again, with the sign-up's address.
        m_card->resendCode();
        QTRY_VERIFY(!m_card->isBusy());
        QCOMPARE(sent("sentMail").size(), mailsBefore + 2);
        QCOMPARE(bodyOf(sent("sentMail").last()), (QJsonObject{{"email", "new@163.com"}}));
        QCOMPARE(m_card->noticeText(), QString("新的邮件已经发送，请注意查看！"));
        QCOMPARE(m_card->noticeTitle(), QString("Success"));

        m_client.server().setJson("/ssr/ssr-user/register", envelope(500, "验证码错误"));
        m_card->setCode("111111");
        submit();
        QCOMPARE(m_card->noticeText(), QString("验证码错误"));
        QCOMPARE(m_card->form(), Form::ConfirmSignup);

        m_client.server().setJson("/ssr/ssr-user/register", envelope(200, "ok", "token-new"));
        m_card->setCode("654321");
        submit();
        // The register body joins the sign-up email and password with the device identifier and
        // the typed code.
        QCOMPARE(bodyOf(sent("register").last()), (QJsonObject{{"email", "new@163.com"},
                                                               {"passWord", "pass123"},
                                                               {"deviceId", deviceIdentifier()},
                                                               {"randomCode", "654321"}}));
        QCOMPARE(m_card->noticeText(), QString("Account confirmed."));
        QCOMPARE(PreferenceStore::read(preference_key::token), std::optional<QString>("token-new"));
        m_card->exitAnimationFinished();
        QCOMPARE(AppServices::navigator().currentRoute(), QString("/home"));

        // The name appears in exactly two log lines over this flow, while neither the password nor
        // a code may appear in any line.
        QCOMPARE(log.lines().count("Name: new@163.com"), 2);
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("pass123") && !line.contains("654321"), qPrintable(line));
    }

    // Recovery has no domain check and sends the email with the device identifier; success shows
    // the page's recovery text and returns to login.
    void recoveryIsSentForAnyProvider() {
        m_client.server().setJson("/ssr/ssr-user/recoverPassword", envelope(200, "ok"));
        LogCapture log;
        m_card->showRecoverForm();
        m_card->setName("someone@outlook.com");
        submit();
        QCOMPARE(bodyOf(sent("recoverPassword").last()),
                 (QJsonObject{{"email", "someone@outlook.com"}, {"deviceId", deviceIdentifier()}}));
        QCOMPARE(m_card->noticeText(), QString("密码重置成功\n重置后密码：860273"));
        QCOMPARE(m_card->form(), Form::Login);
        QVERIFY(log.lines().contains("Name: someone@outlook.com"));
    }

    // Destroys the page while a delayed login reply is in flight, then waits well past the delay;
    // the late reply must not navigate away from the start route.
    void aReplyAfterThePageIsGoneIsDropped() {
        ScriptedServer::Reply slow;
        slow.body = envelope(200, "ok", "late-token");
        slow.delayMs = 100;
        m_client.server().setReply("/ssr/ssr-user/login", slow);
        fill("user@qq.com", "secret-pw");
        m_card->submit();
        m_page.reset();
        QTest::qWait(300);
        QCOMPARE(AppServices::navigator().currentRoute(), Navigator::kStartRoute);
    }
};

QTEST_MAIN(LoginPageLogicTest)
#include "login_page_logic_test.moc"
