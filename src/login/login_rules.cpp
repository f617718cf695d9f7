/*
 * Validates e-mail addresses and passwords for the login card and decides which addresses may sign
 * up. Both the domain list and the recovery password come from build settings.
 */
#include "login/login_rules.h"

#include "build_settings.h"

#include <QRegularExpression>

namespace {
const QString kEmailError = QStringLiteral("邮箱错误!");
const QString kEmptyPassword = QStringLiteral("密码不能为空!");
const QString kShortPassword = QStringLiteral("密码不能小于6位");
constexpr qsizetype kMinPasswordLength = 6;
} // namespace

std::optional<QString> LoginRules::checkEmail(const QString& text) {
    // Unicode white space counts as white space; the match must cover the whole text (PCRE's "$"
    // alone would also accept a trailing line break).
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (text.isEmpty())
        return kEmailError;
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength() != text.size())
        return kEmailError;
    return std::nullopt;
}

// For example, "12345" gives kShortPassword, and an empty text gives kEmptyPassword before the
// length rule is checked.
std::optional<QString> LoginRules::checkPassword(const QString& text) {
    // Characters, not UTF-16 units: a symbol outside the BMP is one character.
    const auto length = text.toUcs4().size();
    if (length == 0)
        return kEmptyPassword;
    if (length < kMinPasswordLength)
        return kShortPassword;
    return std::nullopt;
}

// The setting is parsed once, on first use. Splitting on commas with SkipEmptyParts means a value
// such as "a,,b," gives just "a" and "b".
const QStringList& LoginRules::acceptedMailDomains() {
    static const QStringList domains =
        QString::fromUtf8(build_settings::acceptedMailDomains).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return domains;
}

bool LoginRules::verify(const QString& email) {
    return verify(email, acceptedMailDomains());
}

bool LoginRules::verify(const QString& email, const QStringList& domains) {
    for (const QString& domain : domains) {
        if (email.endsWith(domain, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString LoginRules::recoveryPassword() {
    return QString::fromUtf8(build_settings::recoveryPassword);
}

QString LoginRules::recoverPasswordSuccessText() {
    return QStringLiteral("密码重置成功\n重置后密码：") + recoveryPassword();
}
