/*
 * Drives a login card through four forms: Login, Signup, ConfirmSignup and Recover. Each submit
 * validates locally, then hands the request to a Setup callback through run, which sets busy and
 * accepts only the first answer. The form's finish step then shows a notice, moves to another form
 * or starts the exit. The exit takes two calls: startExit sets exiting, and exitAnimationFinished
 * emits submitAnimationCompleted once.
 */
#include "login/login_card_state.h"

#include <QPointer>

LoginCardState::LoginCardState(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_form(m_setup.firstForm) {
    // Single-shot, so a notice hides once after m_noticeDisplayMs; showing a new notice restarts
    // the count.
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, &LoginCardState::dismissNotice);
}

void LoginCardState::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    // Editing a field clears only that field's error, and the other three pass through unchanged.
    setErrors({}, m_passwordError, m_confirmPasswordError, m_codeError);
}

void LoginCardState::setPassword(const QString& password) {
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    setErrors(m_nameError, {}, m_confirmPasswordError, m_codeError);
}

void LoginCardState::setConfirmPassword(const QString& confirmPassword) {
    if (m_confirmPassword == confirmPassword)
        return;
    m_confirmPassword = confirmPassword;
    emit confirmPasswordChanged();
    setErrors(m_nameError, m_passwordError, {}, m_codeError);
}

void LoginCardState::setCode(const QString& code) {
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
    setErrors(m_nameError, m_passwordError, m_confirmPasswordError, {});
}

void LoginCardState::submit() {
    if (m_busy || m_exiting)
        return;
    switch (m_form) {
    case Form::Login:
        submitLogin();
        break;
    case Form::Signup:
        submitSignup();
        break;
    case Form::ConfirmSignup:
        submitConfirmation();
        break;
    case Form::Recover:
        submitRecovery();
        break;
    }
}

bool LoginCardState::validateNameAndPassword() {
    const std::optional<QString> nameError = m_setup.userValidator(m_name);
    const std::optional<QString> passwordError = m_setup.passwordValidator(m_password);
    QString confirmError;
    // Only Signup compares the confirmation, so the Login form never gets a confirmation error.
    if (m_form == Form::Signup && m_confirmPassword != m_password)
        confirmError = m_setup.messages.confirmPasswordError;
    // The code error is kept as it is, since this check does not cover the code.
    setErrors(nameError.value_or(QString()), passwordError.value_or(QString()), confirmError, m_codeError);
    return !nameError && !passwordError && confirmError.isEmpty();
}

void LoginCardState::submitLogin() {
    if (!validateNameAndPassword())
        return;
    // The values are copied, so the request uses them as they were at submit time even if the
    // fields change while busy.
    const LoginData data{m_name, m_password};
    run([this, data](CardDone done) { m_setup.callbacks.onLogin(data, std::move(done)); },
        [this](const CardResult& result) {
            // The login form takes an empty text as success too.
            if (result && !result->isEmpty())
                showError(*result);
            else
                startExit();
        });
}

void LoginCardState::submitSignup() {
    if (!validateNameAndPassword())
        return;
    // Kept in a member, because ConfirmSignup and resendCode send the same name and password
    // later.
    m_signupData = LoginData{m_name, m_password};
    run([this](CardDone done) { m_setup.callbacks.onSignup(m_signupData, std::move(done)); },
        [this](const CardResult& result) {
            if (result && !result->isEmpty()) {
                showError(*result);
                return;
            }
            // The confirmation form starts with an empty code, and setCode also clears its error.
            setCode({});
            setForm(Form::ConfirmSignup);
        });
}

void LoginCardState::submitConfirmation() {
    // A code pasted from a mail often brings a space or a line break along; the code never has one.
    const QString code = m_code.trimmed();
    // Example: "  123456\n" is sent as "123456"; input of only blanks shows the code error without
    // a request.
    if (code.isEmpty()) {
        setErrors(m_nameError, m_passwordError, m_confirmPasswordError,
                  m_setup.messages.confirmationCodeValidationError);
        return;
    }
    run([this,
         code](CardDone done) { m_setup.callbacks.onConfirmSignup(code, m_signupData, std::move(done)); },
        [this](const CardResult& result) {
            // Here an empty text is an (empty) error.
            if (result) {
                showError(*result);
                return;
            }
            showSuccess(m_setup.messages.confirmSignupSuccess);
            startExit();
        });
}

void LoginCardState::submitRecovery() {
    const std::optional<QString> nameError = m_setup.userValidator(m_name);
    // Recovery checks the name only and clears the other three errors.
    setErrors(nameError.value_or(QString()), {}, {}, {});
    if (nameError)
        return;
    const QString name = m_name;
    run([this, name](CardDone done) { m_setup.callbacks.onRecoverPassword(name, std::move(done)); },
        [this](const CardResult& result) {
            if (result) {
                showError(*result);
                return;
            }
            showSuccess(m_setup.messages.recoverPasswordSuccess);
            setForm(Form::Login);
        });
}

void LoginCardState::resendCode() {
    // Only the confirmation form can resend, and it sends the stored signup data, not the current
    // fields.
    if (m_busy || m_exiting || m_form != Form::ConfirmSignup)
        return;
    run([this](CardDone done) { m_setup.callbacks.onResendCode(m_signupData, std::move(done)); },
        [this](const CardResult& result) {
            if (result)
                showError(*result);
            else
                showSuccess(m_setup.messages.resendCodeSuccess);
        });
}

void LoginCardState::switchAuthMode() {
    if (m_busy || m_exiting)
        return;
    // Only Login and Signup swap; on Recover or ConfirmSignup the call does nothing.
    if (m_form == Form::Login)
        setForm(Form::Signup);
    else if (m_form == Form::Signup)
        setForm(Form::Login);
}

void LoginCardState::showRecoverForm() {
    if (m_busy || m_exiting || m_form != Form::Login)
        return;
    setForm(Form::Recover);
}

void LoginCardState::goBack() {
    if (m_busy || m_exiting)
        return;
    if (m_form == Form::Recover || m_form == Form::ConfirmSignup)
        setForm(Form::Login);
}

void LoginCardState::run(const std::function<void(CardDone)>& start,
                         std::function<void(const CardResult&)> finish) {
    setBusy(true);
    // The QPointer lets the answer callback notice that the card was destroyed before the answer
    // came.
    QPointer<LoginCardState> self(this);
    start([self, finish = std::move(finish)](const CardResult& result) {
        // Only the first answer counts, and none after the card is gone.
        if (!self || !self->m_busy)
            return;
        // Busy is cleared before finish, so the m_busy check above rejects any second answer and
        // finish sees an idle card.
        self->setBusy(false);
        finish(result);
    });
}

void LoginCardState::setForm(Form form) {
    if (m_form == form)
        return;
    m_form = form;
    // Every form change clears all four errors before formChanged.
    setErrors({}, {}, {}, {});
    emit formChanged();
}

void LoginCardState::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginCardState::setErrors(const QString& name, const QString& password, const QString& confirmPassword,
                               const QString& code) {
    // Emits only when at least one of the four texts differs.
    if (m_nameError == name && m_passwordError == password && m_confirmPasswordError == confirmPassword &&
        m_codeError == code)
        return;
    m_nameError = name;
    m_passwordError = password;
    m_confirmPasswordError = confirmPassword;
    m_codeError = code;
    emit errorsChanged();
}

void LoginCardState::showNotice(NoticeKind kind, const QString& text) {
    // A new notice replaces the one shown, and the timer restarts with the full display time.
    m_noticeKind = kind;
    m_noticeTitle = kind == NoticeKind::Error ? m_setup.messages.errorTitle : m_setup.messages.successTitle;
    m_noticeText = text;
    m_noticeTimer.start(m_noticeDisplayMs);
    emit noticeChanged();
    // noticeShown fires on every call, even for the same text, while noticeChanged also fires on
    // dismissal.
    emit noticeShown(m_noticeKind, m_noticeTitle, m_noticeText);
}

void LoginCardState::dismissNotice() {
    // The timer is stopped first, so a manual dismissal leaves no pending timeout; with no notice
    // shown, nothing is emitted.
    m_noticeTimer.stop();
    if (m_noticeKind == NoticeKind::None)
        return;
    m_noticeKind = NoticeKind::None;
    m_noticeTitle.clear();
    m_noticeText.clear();
    emit noticeChanged();
}

void LoginCardState::startExit() {
    if (m_exiting)
        return;
    m_exiting = true;
    emit exitingChanged();
}

void LoginCardState::exitAnimationFinished() {
    // Ignored unless an exit was started, and only the first finished animation emits.
    if (!m_exiting || m_exitCompleted)
        return;
    m_exitCompleted = true;
    emit submitAnimationCompleted();
}
