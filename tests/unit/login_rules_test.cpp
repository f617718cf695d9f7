/*
 * Table-driven tests for the static LoginRules checks: the email form check, the password length
 * check, the domain check that gates sign-up, and the recovery text built from a build setting.
 * checkEmail and checkPassword return an empty optional when the text is valid and a fixed message
 * when it is not, so the rows compare whole optional values. verify returns a plain bool for each
 * address.
 */
#include "login/login_rules.h"

#include <QTest>

using Error = std::optional<QString>;
// Registers the optional error type so passwordValidator_data can use it as a data column.
Q_DECLARE_METATYPE(Error)

class LoginRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The rows require one @, text before it, and a dot after it with text on both sides, and
    // refuse white space anywhere; letter case and non-Latin script are not checked.
    void emailValidator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("shortest valid") << "a@b.c" << true;
        QTest::newRow("ordinary") << "someone@qq.com" << true;
        QTest::newRow("sub-domain") << "x.y@mail.example.org" << true;
        QTest::newRow("no dot after @") << "a@bc" << false;
        QTest::newRow("dot only before @") << "a.b@c" << false;
        QTest::newRow("nothing before @") << "@b.c" << false;
        QTest::newRow("nothing between @ and dot") << "a@.c" << false;
        QTest::newRow("nothing after dot") << "a@b." << false;
        QTest::newRow("space inside") << "a b@c.d" << false;
        QTest::newRow("leading space") << " a@b.c" << false;
        QTest::newRow("trailing space") << "a@b.c " << false;
        QTest::newRow("trailing line break") << "a@b.c\n" << false;
        QTest::newRow("tab") << "a@b.\tc" << false;
        QTest::newRow("ideographic space") << "a@b.c\u3000d" << false;
        QTest::newRow("two @") << "a@b@c.d" << false;
        QTest::newRow("two @ side by side") << "a@@b.c" << false;
        QTest::newRow("capitals pass the form check") << "A@QQ.COM" << true;
        QTest::newRow("non-Latin letters") << "用户@例子.中国" << true;
    }
    void emailValidator() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const Error error = LoginRules::checkEmail(text);
        QCOMPARE(error, valid ? Error() : Error(QStringLiteral("邮箱错误!")));
    }

    // Emptiness has its own message; otherwise the length, counted in characters, must be at least
    // 6, and spaces count like any other character.
    void passwordValidator_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Error>("error");
        const Error empty = QStringLiteral("密码不能为空!");
        const Error tooShort = QStringLiteral("密码不能小于6位");
        QTest::newRow("0 characters") << "" << empty;
        QTest::newRow("1 character") << "a" << tooShort;
        QTest::newRow("5 characters") << "12345" << tooShort;
        QTest::newRow("6 characters") << "123456" << Error();
        QTest::newRow("long, any kind") << "  !!中文密码🙂🙂 " << Error();
        QTest::newRow("6 spaces") << "      " << Error();
        // Three symbols outside the BMP are three characters (six UTF-16 units).
        QTest::newRow("3 emoji") << "🙂🙂🙂" << tooShort;
        QTest::newRow("6 emoji") << "🙂🙂🙂🙂🙂🙂" << Error();
    }
    void passwordValidator() {
        QFETCH(QString, text);
        QFETCH(Error, error);
        QCOMPARE(LoginRules::checkPassword(text), error);
    }

    void acceptedDomainsAreTheBuildSetting() {
        QCOMPARE(LoginRules::acceptedMailDomains(), (QStringList{"@qq.com", "@163.com", "@gmail.com"}));
    }

    // Only an exact, case-sensitive ending with one of the accepted domains, the @ included, is
    // accepted; sub-domains, longer suffixes, a missing @ and trailing space all fail.
    void verify_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("qq") << "a@qq.com" << true;
        QTest::newRow("163") << "a@163.com" << true;
        QTest::newRow("gmail") << "a.b@gmail.com" << true;
        QTest::newRow("other provider") << "a@outlook.com" << false;
        QTest::newRow("upper-case domain") << "a@QQ.COM" << false;
        QTest::newRow("mixed-case domain") << "a@Gmail.com" << false;
        QTest::newRow("upper-case name, accepted domain") << "ABC@qq.com" << true;
        QTest::newRow("look-alike suffix") << "a@vip.qq.com.cn" << false;
        QTest::newRow("sub-domain ending") << "a@mail.qq.com" << false;
        QTest::newRow("suffix without @") << "aqq.com" << false;
        QTest::newRow("trailing space") << "a@qq.com " << false;
        QTest::newRow("empty") << "" << false;
    }
    void verify() {
        QFETCH(QString, email);
        QFETCH(bool, accepted);
        QCOMPARE(LoginRules::verify(email), accepted);
    }

    // The two-argument form checks against the list it is given; an empty list accepts nothing.
    void verifyWithOtherDomains() {
        QVERIFY(LoginRules::verify("x@corp.example", {"@other.example", "@corp.example"}));
        QVERIFY(!LoginRules::verify("x@qq.com", {}));
    }

    // The recovery success text puts the recovery password setting after a fixed prefix and a line
    // break.
    void recoveryTextNamesTheSetting() {
        QCOMPARE(LoginRules::recoveryPassword(), QString("860273"));
        QCOMPARE(LoginRules::recoverPasswordSuccessText(), QString("密码重置成功\n重置后密码：860273"));
    }
};

QTEST_GUILESS_MAIN(LoginRulesTest)
#include "login_rules_test.moc"
