/*
 * Runs the login page against a separately started account-server process, taken from
 * NIMBREL_ACCOUNT_SERVER or from beside the test binary. initTestCase starts it in a temporary
 * data directory and points the client at the address it prints, and cleanupTestCase stops it.
 * Each mail the server sends is read back as a file from the data directory's outbox, where
 * mailedCode finds the codes. The cases share this one server and its accounts and rely on running
 * in order: the address signed up in the first case is the one later cases log in with and reset.
 */
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "login/login_card_state.h"
#include "login/login_page_logic.h"
#include "shell/app_services.h"
#include "shell/toast.h"
#include "support/test_main.h"
#include "ui/page_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The login page against the reference account server from the build tree: sign-up with the
// mailed code, resend, a refused login, recovery and a login with the reset password.
class LoginPageServerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    QProcess m_server;
    ClientTestEnvironment m_client;

    // A set, non-empty environment variable wins; otherwise the server is looked up relative to
    // the test binary's directory.
    static QString serverProgram() {
        const QString overridden = qEnvironmentVariable("NIMBREL_ACCOUNT_SERVER");
        if (!overridden.isEmpty())
            return overridden;
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../server/nimbrel-account-server");
    }
    // Mail files sorted by name; mailedCode walks them from the last back, treating later names as
    // newer.
    [[nodiscard]] QStringList outbox() const {
        return QDir(m_data.filePath("outbox")).entryList({"mail-*.txt"}, QDir::Files, QDir::Name);
    }
    // The code in the newest mail to this address.
    [[nodiscard]] QString mailedCode(const QString& email) const {
        QStringList files = outbox();
        std::reverse(files.begin(), files.end());
        for (const QString& name : files) {
            QFile file(m_data.filePath("outbox/" + name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            if (!text.startsWith("To: " + email + "\n"))
                continue;
            // Only mails whose first line names this exact recipient are searched; the digits
            // after the code label are returned, and an empty string means no such mail.
            const auto match = QRegularExpression("验证码是：(\\d+)").match(text);
            if (match.hasMatch())
                return match.captured(1);
        }
        return {};
    }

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
    // Presses the form's submit button and waits for the answer.
    static void submit(const UiHarness& ui, LoginCardState* card) {
        UiHarness::click(ui.find("submitButton"));
        // Up to 15 seconds, as each answer comes from a real process.
        QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), 15000);
    }
    static void login(const UiHarness& ui, LoginCardState* card, const QString& email,
                      const QString& password) {
        type(ui, "userField", email);
        type(ui, "passwordField", password);
        submit(ui, card);
    }

private slots:
    void initTestCase() {
        if (!QFileInfo(serverProgram()).isExecutable())
            QSKIP("the reference account server is not built here");
        QVERIFY(m_data.isValid());
        m_server.setProgram(serverProgram());
        // Port 0 plus the address read back from the output below, so no fixed port is needed.
        m_server.setArguments({"--data", m_data.path(), "--port", "0", "serve"});
        // Merged channels, so the listening line is found whichever stream the server writes it
        // to.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        QString output;
        const QRegularExpression listening("listening on (http://[0-9.]+:\\d+)");
        // Each poll appends what has arrived and matches the whole text so far, so a line split
        // across two reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(m_server.readAll()), listening.match(output).hasMatch()), 15000);
        // The captured base URL, scheme included, becomes the client's account server.
        page_fixture::useAccountServer(m_client, listening.match(output).captured(1));
    }

    void cleanupTestCase() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        // Asks the process to end first and kills it only if it is still running after five
        // seconds.
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    void signUpResendConfirm() {
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        LoginCardState* card = cardOf(ui);
        // A one-minute display time keeps each notice up while the compares read it.
        card->setNoticeDisplayMs(60000);
        UiHarness::click(ui.findText("注册"));

        // Another provider: refused by the client, no mail is sent.
        type(ui, "userField", "someone@outlook.com");
        type(ui, "passwordField", "pass1234");
        type(ui, "confirmPasswordField", "pass1234");
        submit(ui, card);
        QCOMPARE(card->noticeText(), QString("抱歉，请您使用 qq、163、gmail 邮箱"));
        QCOMPARE(outbox().size(), 0);

        // Only the address changes; both passwords typed before stay in the form.
        type(ui, "userField", "newcomer@qq.com");
        submit(ui, card);
        QCOMPARE(card->form(), LoginCardState::Form::ConfirmSignup);
        QCOMPARE(outbox().size(), 1);
        const QString code = mailedCode("newcomer@qq.com");
        QCOMPARE(code.size(), 6);

        // "未收到验证码" asks the server again; it answers that the last mail is too recent.
        UiHarness::click(ui.findText("未收到验证码"));
        QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy(), 15000);
        QCOMPARE(card->noticeKind(), LoginCardState::NoticeKind::Error);
        QVERIFY(card->noticeText().contains("频繁"));
        QCOMPARE(card->form(), LoginCardState::Form::ConfirmSignup);

        // The code read from the mail rather than a fixed value, so the case holds for whatever
        // code the server picks.
        type(ui, "codeField", code);
        UiHarness::click(ui.find("submitButton"));
        QTRY_COMPARE(card->noticeText(), QString("Account confirmed."));
        QVERIFY(ui.waitForPage("HomePage", 10000));
        // Confirming also logs in: a non-empty token is stored.
        const std::optional<QString> token = PreferenceStore::read(preference_key::token);
        QVERIFY(token && !token->isEmpty());
    }

    void resendSendsANewMail() {
        // "未收到验证码" runs the page's resend callback: for an address whose last mail is not
        // recent, the server mails a new code.
        LoginPageLogic page;
        const qsizetype before = outbox().size();
        std::optional<CardResult> result;
        // Calls the page logic directly, without a window; the callback stores its result, and a
        // default-constructed CardResult is the expected success.
        page.resendCode({"second@163.com", "pass1234"}, [&](const CardResult& r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 15000);
        QCOMPARE(*result, CardResult());
        // Exactly one new mail, counted against the outbox size taken before the call.
        QCOMPARE(outbox().size(), before + 1);
        QCOMPARE(mailedCode("second@163.com").size(), 6);
    }

    void wrongPasswordShowsTheServersMessage() {
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        LoginCardState* card = cardOf(ui);
        card->setNoticeDisplayMs(60000);
        login(ui, card, "newcomer@qq.com", "not-the-password");
        QCOMPARE(card->noticeTitle(), QString("Error"));
        QCOMPARE(card->noticeText(), QString("账号或密码错误"));
        // The refusal keeps the route on /login.
        QCOMPARE(AppServices::navigator().currentRoute(), QString("/login"));
    }

    void recoveryThenLoginWithTheResetPassword() {
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/login", "LoginPage"));
        LoginCardState* card = cardOf(ui);
        card->setNoticeDisplayMs(60000);
        UiHarness::click(ui.findText("忘记密码？"));
        type(ui, "userField", "newcomer@qq.com");
        submit(ui, card);
        // The notice carries the new password that the last login uses, and the card returns to
        // the login form.
        QCOMPARE(card->noticeText(), QString("密码重置成功\n重置后密码：860273"));
        QCOMPARE(card->form(), LoginCardState::Form::Login);

        // The old password is now refused.
        login(ui, card, "newcomer@qq.com", "pass1234");
        QCOMPARE(card->noticeText(), QString("账号或密码错误"));
        // Removing the stored token makes the final check see only the token written by this
        // successful login.
        PreferenceStore::remove(preference_key::token);
        login(ui, card, "newcomer@qq.com", "860273");
        QVERIFY(ui.waitForPage("HomePage", 10000));
        QVERIFY(PreferenceStore::read(preference_key::token).has_value());
    }
};

NIMBREL_UI_TEST_MAIN(LoginPageServerTest)
#include "login_page_server_test.moc"
