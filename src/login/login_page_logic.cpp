/*
 * Connects the login card to the account requests and leaves the page once the card finishes. The
 * page builds the card's Setup with its own title, texts, the LoginRules validators and five
 * callbacks. Each callback forwards to a page method, which sends an HTTP request and then calls
 * the card's done callback exactly once. cardResult turns each reply into the card's format:
 * nullopt for success, or a text to show. When the card reports that its exit animation after a
 * successful submit is over, the page replaces itself with the home route.
 */
#include "login/login_page_logic.h"

#include "backend/http_manager.h"
#include "login/login_rules.h"
#include "platform/device_id.h"
#include "shell/app_services.h"
#include "shell/log.h"
#include "shell/navigator.h"

namespace {
// The lambdas keep the raw page pointer. They are stored in the card, which is a member of that
// same page, so the card and its callbacks cannot outlive the page.
LoginCardState::Setup cardSetup(LoginPageLogic* page) {
    LoginCardState::Setup setup;
    setup.title = LoginPageLogic::kTitle;
    setup.messages = LoginPageLogic::messages();
    setup.userValidator = &LoginRules::checkEmail;
    setup.passwordValidator = &LoginRules::checkPassword;
    setup.callbacks.onLogin = [page](const LoginData& data, CardDone done) {
        page->login(data, std::move(done));
    };
    setup.callbacks.onSignup = [page](const LoginData& data, CardDone done) {
        page->signUp(data, std::move(done));
    };
    setup.callbacks.onConfirmSignup = [page](const QString& code, const LoginData& data, CardDone done) {
        page->registerWithCode(code, data, std::move(done));
    };
    setup.callbacks.onResendCode = [page](const LoginData& data, CardDone done) {
        page->resendCode(data, std::move(done));
    };
    setup.callbacks.onRecoverPassword = [page](const QString& name, CardDone done) {
        page->recoverPassword(name, std::move(done));
    };
    setup.firstForm = LoginCardState::Form::Login;
    return setup;
}

void logName(const QString& email) {
    logLine(QStringLiteral("Name: ") + email);
}
} // namespace

// cardSetup(this) runs before the constructor body. It is safe here because it only stores the
// pointer in lambdas and does not call into the page yet.
LoginPageLogic::LoginPageLogic(QObject* parent) : QObject(parent), m_card(cardSetup(this)) {
    connect(&m_card, &LoginCardState::submitAnimationCompleted, this,
            [] { AppServices::navigator().popAndPush(Navigator::kHomeRoute); });
}

// Starts from the card's defaults and replaces the first seventeen texts.
LoginMessages LoginPageLogic::messages() {
    LoginMessages m;
    m.userHint = QStringLiteral("用户名");
    m.passwordHint = QStringLiteral("密码");
    m.confirmPasswordHint = QStringLiteral("确认密码");
    m.forgotPasswordButton = QStringLiteral("忘记密码？");
    m.loginButton = QStringLiteral("登录");
    m.signupButton = QStringLiteral("注册");
    m.recoverPasswordIntro = QStringLiteral("重置密码");
    m.recoverPasswordDescription = QStringLiteral("点击重置您的账号密码！");
    m.recoverPasswordButton = QStringLiteral("重置密码");
    m.goBackButton = QStringLiteral("返回");
    m.recoverPasswordSuccess = LoginRules::recoverPasswordSuccessText();
    m.signUpSuccess = QStringLiteral("注册成功！");
    m.confirmSignupIntro = QStringLiteral("验证码已发送，收件箱或垃圾箱获取验证码以验证！");
    m.confirmationCodeHint = QStringLiteral("验证码");
    m.confirmSignupButton = QStringLiteral("验证");
    m.resendCodeButton = QStringLiteral("未收到验证码");
    m.resendCodeSuccess = QStringLiteral("新的邮件已经发送，请注意查看！");
    return m;
}

// A server message takes precedence over a transport error. For example, a result with both a
// message and an error returns the message and logs nothing. An error alone is logged and shown as
// kNoReply. A result with neither counts as success.
CardResult LoginPageLogic::cardResult(const AccountResult& result) {
    if (result.message)
        return *result.message;
    if (result.error) {
        logLine(QStringLiteral("account request failed: ") + *result.error);
        return kNoReply;
    }
    return std::nullopt;
}

void LoginPageLogic::login(const LoginData& data, CardDone done) {
    logName(data.name);
    AppServices::http().login(
        this, data.name, data.password,
        [done = std::move(done)](const AccountResult& result) { done(cardResult(result)); });
}

// A refused domain is answered at once, from inside this call, with kDomainRefused. In that case
// no request is sent and nothing is logged.
void LoginPageLogic::signUp(const LoginData& data, CardDone done) {
    if (!LoginRules::verify(data.name)) {
        done(kDomainRefused);
        return;
    }
    logName(data.name);
    // The mail goes through an instance of its own, which lives until its answer.
    auto* mailer = new HttpManager();
    // Parenting to the page means the mailer is also deleted with the page if no answer ever
    // arrives.
    mailer->setParent(this);
    mailer->sentMail(this, data.name, [mailer, done = std::move(done)](const AccountResult& result) {
        // deleteLater keeps the mailer alive until control returns to the event loop, so this
        // callback may still run inside it.
        mailer->deleteLater();
        done(cardResult(result));
    });
}

void LoginPageLogic::registerWithCode(const QString& code, const LoginData& data, CardDone done) {
    AppServices::http().registerUser(
        this, data.name, data.password, deviceIdentifier(), code,
        [done = std::move(done)](const AccountResult& result) { done(cardResult(result)); });
}

// Resending repeats the whole sign-up: the domain check again, and a new mailer for the new mail.
void LoginPageLogic::resendCode(const LoginData& data, CardDone done) {
    signUp(data, std::move(done));
}

void LoginPageLogic::recoverPassword(const QString& name, CardDone done) {
    logName(name);
    AppServices::http().recoverPassword(
        this, name, deviceIdentifier(),
        [done = std::move(done)](const AccountResult& result) { done(cardResult(result)); });
}
