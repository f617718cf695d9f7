#pragma once

#include "login/login_messages.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the card hands to a callback: the user field (an e-mail address) and the password.
struct LoginData {
    QString name;
    QString password;
};

// A callback's answer: nullopt is success, a text is the error to show.
using CardResult = std::optional<QString>;
using CardDone = std::function<void(const CardResult&)>;
using FieldValidator = std::function<std::optional<QString>(const QString&)>;

struct LoginCardCallbacks {
    std::function<void(const LoginData&, CardDone)> onLogin;
    std::function<void(const LoginData&, CardDone)> onSignup;
    std::function<void(const QString& code, const LoginData&, CardDone)> onConfirmSignup;
    std::function<void(const LoginData&, CardDone)> onResendCode;
    std::function<void(const QString& name, CardDone)> onRecoverPassword;
};

// The login card's behaviour: which form is shown, field validation, the busy state while a
// callback runs, the error and success notices and the exit after a successful submit.
// LoginCard.qml only lays it out.
class LoginCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page that configures it")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(LoginMessages messages READ messages CONSTANT)
    Q_PROPERTY(Form form READ form NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY errorsChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool linksEnabled READ linksEnabled NOTIFY busyChanged)
    Q_PROPERTY(bool noticeVisible READ isNoticeVisible NOTIFY noticeChanged)
    Q_PROPERTY(NoticeKind noticeKind READ noticeKind NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(bool exiting READ isExiting NOTIFY exitingChanged)

public:
    enum class Form { Login, Signup, ConfirmSignup, Recover };
    Q_ENUM(Form)
    enum class NoticeKind { None, Error, Success };
    Q_ENUM(NoticeKind)

    static constexpr int kNoticeDisplayMs = 4000;

    struct Setup {
        QString title;
        LoginMessages messages;
        FieldValidator userValidator;
        FieldValidator passwordValidator;
        LoginCardCallbacks callbacks;
        Form firstForm = Form::Login;
    };

    explicit LoginCardState(Setup setup, QObject* parent = nullptr);

    [[nodiscard]] QString title() const { return m_setup.title; }
    [[nodiscard]] LoginMessages messages() const { return m_setup.messages; }
    [[nodiscard]] Form form() const { return m_form; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString password() const { return m_password; }
    [[nodiscard]] QString confirmPassword() const { return m_confirmPassword; }
    [[nodiscard]] QString code() const { return m_code; }
    void setName(const QString& name);
    void setPassword(const QString& password);
    void setConfirmPassword(const QString& confirmPassword);
    void setCode(const QString& code);

    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString passwordError() const { return m_passwordError; }
    [[nodiscard]] QString confirmPasswordError() const { return m_confirmPasswordError; }
    [[nodiscard]] QString codeError() const { return m_codeError; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] bool linksEnabled() const { return !m_busy; }
    [[nodiscard]] bool isNoticeVisible() const { return m_noticeKind != NoticeKind::None; }
    [[nodiscard]] NoticeKind noticeKind() const { return m_noticeKind; }
    [[nodiscard]] QString noticeTitle() const { return m_noticeTitle; }
    [[nodiscard]] QString noticeText() const { return m_noticeText; }
    [[nodiscard]] bool isExiting() const { return m_exiting; }

    // How long a notice stays (settable so tests need not wait).
    void setNoticeDisplayMs(int ms) { m_noticeDisplayMs = ms; }

    // The submit button of the form shown.
    Q_INVOKABLE void submit();
    // Login form "注册" / sign-up form "登录".
    Q_INVOKABLE void switchAuthMode();
    // Login form "忘记密码？".
    Q_INVOKABLE void showRecoverForm();
    // "返回" of the recover and code forms.
    Q_INVOKABLE void goBack();
    // Code form "未收到验证码".
    Q_INVOKABLE void resendCode();
    Q_INVOKABLE void dismissNotice();
    // The view calls this when its exit animation has finished.
    Q_INVOKABLE void exitAnimationFinished();

signals:
    void formChanged();
    void nameChanged();
    void passwordChanged();
    void confirmPasswordChanged();
    void codeChanged();
    void errorsChanged();
    void busyChanged();
    void noticeChanged();
    void exitingChanged();
    // Every notice shown, in order.
    void noticeShown(LoginCardState::NoticeKind kind, const QString& title, const QString& text);
    // After a successful login or code confirmation, once the exit animation is over.
    void submitAnimationCompleted();

private:
    void submitLogin();
    void submitSignup();
    void submitConfirmation();
    void submitRecovery();
    [[nodiscard]] bool validateNameAndPassword();
    // Marks the card busy, starts a callback and hands its answer to finish once it comes.
    void run(const std::function<void(CardDone)>& start, std::function<void(const CardResult&)> finish);
    void setForm(Form form);
    void setBusy(bool busy);
    void setErrors(const QString& name, const QString& password, const QString& confirmPassword,
                   const QString& code);
    void showNotice(NoticeKind kind, const QString& text);
    void showError(const QString& text) { showNotice(NoticeKind::Error, text); }
    void showSuccess(const QString& text) { showNotice(NoticeKind::Success, text); }
    void startExit();

    Setup m_setup;
    Form m_form;
    QString m_name;
    QString m_password;
    QString m_confirmPassword;
    QString m_code;
    // The sign-up's data, kept for the code form.
    LoginData m_signupData;
    QString m_nameError;
    QString m_passwordError;
    QString m_confirmPasswordError;
    QString m_codeError;
    bool m_busy = false;
    bool m_exiting = false;
    bool m_exitCompleted = false;
    NoticeKind m_noticeKind = NoticeKind::None;
    QString m_noticeTitle;
    QString m_noticeText;
    int m_noticeDisplayMs = kNoticeDisplayMs;
    QTimer m_noticeTimer;
};
