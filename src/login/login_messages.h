/*
 * Holds every text the login card shows, as a value type that QML reads as read-only properties.
 * Each member starts with the card's own default. A page overrides the members it words
 * differently before putting the struct into LoginCardState::Setup. The card keeps that copy and
 * hands out further copies through its messages property. Because the struct is a gadget and not a
 * QObject, it can be copied, assigned and returned by value like the other members of Setup.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Every text the login card shows. The defaults are the card's own; a page replaces the ones
// it words differently.
struct LoginMessages {
    // Q_GADGET gives the plain struct meta-object properties without QObject, so QML can read the
    // members of the copy that LoginCardState::messages returns. QML_ANONYMOUS makes the type
    // known to QML without a name that QML could use to create it.
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString userHint MEMBER userHint CONSTANT)
    Q_PROPERTY(QString passwordHint MEMBER passwordHint CONSTANT)
    Q_PROPERTY(QString confirmPasswordHint MEMBER confirmPasswordHint CONSTANT)
    Q_PROPERTY(QString forgotPasswordButton MEMBER forgotPasswordButton CONSTANT)
    Q_PROPERTY(QString loginButton MEMBER loginButton CONSTANT)
    Q_PROPERTY(QString signupButton MEMBER signupButton CONSTANT)
    Q_PROPERTY(QString recoverPasswordIntro MEMBER recoverPasswordIntro CONSTANT)
    Q_PROPERTY(QString recoverPasswordDescription MEMBER recoverPasswordDescription CONSTANT)
    Q_PROPERTY(QString recoverPasswordButton MEMBER recoverPasswordButton CONSTANT)
    Q_PROPERTY(QString goBackButton MEMBER goBackButton CONSTANT)
    Q_PROPERTY(QString recoverPasswordSuccess MEMBER recoverPasswordSuccess CONSTANT)
    Q_PROPERTY(QString signUpSuccess MEMBER signUpSuccess CONSTANT)
    Q_PROPERTY(QString confirmSignupIntro MEMBER confirmSignupIntro CONSTANT)
    Q_PROPERTY(QString confirmationCodeHint MEMBER confirmationCodeHint CONSTANT)
    Q_PROPERTY(QString confirmSignupButton MEMBER confirmSignupButton CONSTANT)
    Q_PROPERTY(QString resendCodeButton MEMBER resendCodeButton CONSTANT)
    Q_PROPERTY(QString resendCodeSuccess MEMBER resendCodeSuccess CONSTANT)
    Q_PROPERTY(QString confirmPasswordError MEMBER confirmPasswordError CONSTANT)
    Q_PROPERTY(QString confirmationCodeValidationError MEMBER confirmationCodeValidationError CONSTANT)
    Q_PROPERTY(QString confirmSignupSuccess MEMBER confirmSignupSuccess CONSTANT)
    Q_PROPERTY(QString errorTitle MEMBER errorTitle CONSTANT)
    Q_PROPERTY(QString successTitle MEMBER successTitle CONSTANT)

public:
    // LoginPageLogic::messages replaces every member from here through resendCodeSuccess. On the
    // login page the card therefore shows these defaults only for the five members after
    // resendCodeSuccess.
    QString userHint = QStringLiteral("Email");
    QString passwordHint = QStringLiteral("Password");
    QString confirmPasswordHint = QStringLiteral("Confirm Password");
    QString forgotPasswordButton = QStringLiteral("Forgot Password?");
    QString loginButton = QStringLiteral("LOGIN");
    QString signupButton = QStringLiteral("SIGNUP");
    QString recoverPasswordIntro = QStringLiteral("Reset your password here");
    QString recoverPasswordDescription =
        QStringLiteral("We will send your plain-text password to this email account.");
    QString recoverPasswordButton = QStringLiteral("RECOVER");
    QString goBackButton = QStringLiteral("BACK");
    // The login page does not use a literal here. It takes LoginRules::recoverPasswordSuccessText,
    // which appends the build's recovery password to the notice.
    QString recoverPasswordSuccess = QStringLiteral("An email has been sent");
    QString signUpSuccess = QStringLiteral("A confirmation code was sent to your email");
    QString confirmSignupIntro = QStringLiteral("A confirmation code was sent to your email. "
                                                "Please enter the code to confirm your account.");
    QString confirmationCodeHint = QStringLiteral("Confirmation Code");
    QString confirmSignupButton = QStringLiteral("CONFIRM");
    QString resendCodeButton = QStringLiteral("Resend code");
    QString resendCodeSuccess = QStringLiteral("A new email has been sent.");
    // Texts of the card itself that the login page keeps.
    QString confirmPasswordError = QStringLiteral("Password do not match!");
    // These five defaults are left untouched by LoginPageLogic::messages, so its card uses them as
    // written.
    QString confirmationCodeValidationError = QStringLiteral("Confirmation code is empty");
    QString confirmSignupSuccess = QStringLiteral("Account confirmed.");
    QString errorTitle = QStringLiteral("Error");
    QString successTitle = QStringLiteral("Success");
};
