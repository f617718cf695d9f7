#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the login page decides: well-formed addresses and passwords, and who may sign up.
class LoginRules {
public:
    LoginRules() = delete;

    // nullopt when the text is valid, else the error shown under the field.
    [[nodiscard]] static std::optional<QString> checkEmail(const QString& text);
    [[nodiscard]] static std::optional<QString> checkPassword(const QString& text);

    // Mail suffixes allowed to sign up, in order (build setting).
    [[nodiscard]] static const QStringList& acceptedMailDomains();
    // True when email ends with one of acceptedMailDomains; exact and case-sensitive.
    [[nodiscard]] static bool verify(const QString& email);
    [[nodiscard]] static bool verify(const QString& email, const QStringList& domains);

    // The password an account has after a reset (build setting; equals the server's).
    [[nodiscard]] static QString recoveryPassword();
    [[nodiscard]] static QString recoverPasswordSuccessText();
};
