#pragma once

#include "login/login_card_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

struct AccountResult;

// The login page: configures the card with its title, texts, validators and the account
// requests, and opens "/home" once a login or a code confirmation has succeeded.
class LoginPageLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoginCardState* card READ card CONSTANT)

public:
    static inline const QString kTitle = QStringLiteral("Nimbrel加速器");
    static inline const QString kDomainRefused = QStringLiteral("抱歉，请您使用 qq、163、gmail 邮箱");
    // Shown when an account request ends without any reply from the server.
    static inline const QString kNoReply = QStringLiteral("网络错误，请稍后重试");

    explicit LoginPageLogic(QObject* parent = nullptr);

    [[nodiscard]] LoginCardState* card() { return &m_card; }
    [[nodiscard]] static LoginMessages messages();

    void login(const LoginData& data, CardDone done);
    void signUp(const LoginData& data, CardDone done);
    void registerWithCode(const QString& code, const LoginData& data, CardDone done);
    void resendCode(const LoginData& data, CardDone done);
    void recoverPassword(const QString& name, CardDone done);

private:
    [[nodiscard]] static CardResult cardResult(const AccountResult& result);

    LoginCardState m_card;
};
