/*
 * Unit tests for LoginCardState that drive it through its setters, submit, form switches and
 * animation hooks, with a FakeCallbacks object in place of every network callback. Before each
 * test, init builds a fresh card with two small validators (non-empty name, password of at least
 * three characters) and a few overridden message texts, so the expected errors are short and
 * known. A submit that passes validation records one call in the fake and keeps its completion.
 * The test then calls answer with a CardResult at a moment it chooses, so it can check the busy
 * state, link locking and notices in between. An empty optional or empty string counts as success
 * on the login and sign-up forms, while on the code form any string is an error.
 */
#include "login/login_card_state.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Form = LoginCardState::Form;
// Registers CardResult with the meta-type system so loginResult_data can use it as a data column
// and loginResult can read it back with QFETCH.
Q_DECLARE_METATYPE(CardResult)

// Records each callback and keeps its completion, so a test answers when it chooses.
struct FakeCallbacks {
    // Names of the callbacks in the order the card called them; an empty list proves that a
    // refused submit sent nothing.
    QStringList calls;
    // Data from the latest callback; the recover callback passes a default LoginData, so this is
    // empty after a recovery call.
    LoginData lastData;
    // Code from the latest confirm call, as the card passed it after its own trimming.
    QString lastCode;
    QString lastName;
    // Completion of the latest call; a new call overwrites one that was never answered, and answer
    // empties it.
    CardDone pending;

    // The lambdas capture this, so the fake must outlive the card that holds them; init resets
    // m_fake by assignment, which keeps the object at the same address.
    LoginCardCallbacks make() {
        LoginCardCallbacks c;
        c.onLogin = [this](const LoginData& d, CardDone done) {
            record("login", d, std::move(done));
        };
        c.onSignup = [this](const LoginData& d, CardDone done) {
            record("signup", d, std::move(done));
        };
        c.onConfirmSignup = [this](const QString& code, const LoginData& d, CardDone done) {
            lastCode = code;
            record("confirm", d, std::move(done));
        };
        c.onResendCode = [this](const LoginData& d, CardDone done) {
            record("resend", d, std::move(done));
        };
        c.onRecoverPassword = [this](const QString& name, CardDone done) {
            lastName = name;
            record("recover", {}, std::move(done));
        };
        return c;
    }
    // Every callback funnels through here, so calls, lastData and pending always describe the most
    // recent request.
    void record(const QString& call, const LoginData& data, CardDone done) {
        calls.append(call);
        lastData = data;
        pending = std::move(done);
    }
    // Moves the completion out and clears pending before calling it, so a new callback the card
    // starts from inside that completion is not wiped afterwards; setting nullptr is needed
    // because a moved-from std::function has an unspecified state.
    void answer(const CardResult& result) {
        CardDone done = std::move(pending);
        pending = nullptr;
        done(result);
    }
};

class LoginCardStateTest : public QObject {
    Q_OBJECT

private:
    FakeCallbacks m_fake;
    // Held by pointer so init can build a new card for each test and
    // anAnswerAfterTheCardIsGoneIsDropped can destroy it while a callback is pending.
    std::unique_ptr<LoginCardState> m_card;

    // User validator: an empty name gives the error "empty", any other text passes.
    static std::optional<QString> notEmpty(const QString& t) {
        return t.isEmpty() ? std::optional<QString>("empty") : std::nullopt;
    }
    // Password validator: fewer than 3 UTF-16 units gives "short", so "ab" fails and "abc" passes.
    static std::optional<QString> atLeast3(const QString& t) {
        return t.size() < 3 ? std::optional<QString>("short") : std::nullopt;
    }

    // The default values pass both test validators, so a plain fillLogin followed by submit always
    // reaches the callback.
    void fillLogin(const QString& name = "a@qq.com", const QString& password = "secret1") {
        m_card->setName(name);
        m_card->setPassword(password);
    }
    // Sign-up form filled and answered with success: the card shows the code form.
    void reachCodeForm() {
        // Switches from login to sign-up first; the matching confirm password keeps the mismatch
        // check from stopping the submit.
        m_card->switchAuthMode();
        fillLogin("new@qq.com", "pass123");
        m_card->setConfirmPassword("pass123");
        m_card->submit();
        m_fake.answer(std::nullopt);
        QCOMPARE(m_card->form(), Form::ConfirmSignup);
    }

private slots:
    // Runs before each test: resets the fake and builds a card whose title, three message texts
    // and validators are known to the assertions; the other message texts keep the LoginMessages
    // defaults.
    void init() {
        m_fake = FakeCallbacks();
        LoginCardState::Setup setup;
        setup.title = "T";
        setup.messages.confirmPasswordError = "Password do not match!";
        setup.messages.recoverPasswordSuccess = "recovered";
        setup.messages.resendCodeSuccess = "resent";
        setup.userValidator = &LoginCardStateTest::notEmpty;
        setup.passwordValidator = &LoginCardStateTest::atLeast3;
        setup.callbacks = m_fake.make();
        m_card = std::make_unique<LoginCardState>(std::move(setup));
    }

    // Checks the defaults of LoginMessages itself, because the code-form and notice tests below
    // rely on the untouched default texts.
    void startsOnTheLoginFormWithTheCardsOwnTexts() {
        QCOMPARE(m_card->form(), Form::Login);
        QCOMPARE(m_card->title(), QString("T"));
        const LoginMessages defaults;
        QCOMPARE(defaults.confirmPasswordError, QString("Password do not match!"));
        QCOMPARE(defaults.confirmationCodeValidationError, QString("Confirmation code is empty"));
        QCOMPARE(defaults.confirmSignupSuccess, QString("Account confirmed."));
        QCOMPARE(defaults.errorTitle, QString("Error"));
        QCOMPARE(defaults.successTitle, QString("Success"));
    }

    // switchAuthMode toggles login and sign-up, the recover form opens only from login, and goBack
    // returns from recover to login; each refused move leaves the form unchanged.
    void switchingForms() {
        m_card->switchAuthMode();
        QCOMPARE(m_card->form(), Form::Signup);
        m_card->showRecoverForm(); // only from the login form
        QCOMPARE(m_card->form(), Form::Signup);
        m_card->switchAuthMode();
        QCOMPARE(m_card->form(), Form::Login);
        m_card->showRecoverForm();
        QCOMPARE(m_card->form(), Form::Recover);
        m_card->switchAuthMode(); // no switch button on the recover form
        QCOMPARE(m_card->form(), Form::Recover);
        m_card->goBack();
        QCOMPARE(m_card->form(), Form::Login);
    }

    // Each row gives the inputs and the three expected field errors; an empty expected error means
    // that field passed. On the login form the confirm field is not checked, so its error stays
    // empty even though it is blank.
    void fieldErrorsStopTheSubmit_data() {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmError");
        QTest::newRow("login, both wrong") << false << ""
                                           << "ab"
                                           << ""
                                           << "empty"
                                           << "short"
                                           << "";
        QTest::newRow("login, name wrong") << false << ""
                                           << "abc"
                                           << ""
                                           << "empty"
                                           << ""
                                           << "";
        // Name "n" and password "abc" pass the validators, so only the mismatch between "abc" and
        // "abd" stops this submit.
        QTest::newRow("signup, mismatch") << true << "n"
                                          << "abc"
                                          << "abd"
                                          << ""
                                          << ""
                                          << "Password do not match!";
        // All three checks fail together, and the card reports every field error at once rather
        // than stopping at the first.
        QTest::newRow("signup, all wrong") << true << ""
                                           << "a"
                                           << "b"
                                           << "empty"
                                           << "short"
                                           << "Password do not match!";
    }
    // A refused submit must reach no callback and must not turn the busy state on.
    void fieldErrorsStopTheSubmit() {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        if (signup)
            m_card->switchAuthMode();
        fillLogin(name, password);
        m_card->setConfirmPassword(confirm);
        m_card->submit();
        QVERIFY(m_fake.calls.isEmpty());
        QVERIFY(!m_card->isBusy());
        QTEST(m_card->nameError(), "nameError");
        QTEST(m_card->passwordError(), "passwordError");
        QTEST(m_card->confirmPasswordError(), "confirmError");
    }

    // Editing one field clears only that field's error: the password error from the empty submit
    // remains after the name changes.
    void editingAFieldClearsItsError() {
        m_card->submit();
        QCOMPARE(m_card->nameError(), QString("empty"));
        m_card->setName("x");
        QCOMPARE(m_card->nameError(), QString());
        QCOMPARE(m_card->passwordError(), QString("short"));
    }

    // A valid submit calls onLogin once with the typed values and stays busy until the fake
    // answers; busyChanged fires on entering and on leaving, so the spy counts 2.
    void busyWhileTheCallbackRunsLinksDisabled() {
        fillLogin();
        QSignalSpy busy(m_card.get(), &LoginCardState::busyChanged);
        m_card->submit();
        QCOMPARE(m_fake.calls, QStringList{"login"});
        QCOMPARE(m_fake.lastData.name, QString("a@qq.com"));
        QCOMPARE(m_fake.lastData.password, QString("secret1"));
        QVERIFY(m_card->isBusy());
        QVERIFY(!m_card->linksEnabled());
        // Links and a second submit do nothing while busy.
        m_card->switchAuthMode();
        m_card->showRecoverForm();
        m_card->submit();
        QCOMPARE(m_card->form(), Form::Login);
        QCOMPARE(m_fake.calls.size(), 1);

        m_fake.answer(QString("wrong password"));
        QVERIFY(!m_card->isBusy());
        QVERIFY(m_card->linksEnabled());
        QCOMPARE(busy.count(), 2);
    }

    // A default CardResult and an empty string both count as success; only a non-empty text is an
    // error shown in a notice.
    void loginResult_data() {
        QTest::addColumn<CardResult>("result");
        QTest::addColumn<bool>("success");
        QTest::newRow("nothing") << CardResult() << true;
        QTest::newRow("empty text") << CardResult(QString()) << true;
        QTest::newRow("message") << CardResult(QString("账号或密码错误")) << false;
    }
    // On success the card starts exiting and emits submitAnimationCompleted once, even if the exit
    // hook is called twice; on error it stays, shows an Error notice with the text, and ignores
    // the exit hook.
    void loginResult() {
        QFETCH(CardResult, result);
        QFETCH(bool, success);
        QSignalSpy completed(m_card.get(), &LoginCardState::submitAnimationCompleted);
        QSignalSpy notices(m_card.get(), &LoginCardState::noticeShown);
        fillLogin();
        m_card->submit();
        m_fake.answer(result);
        QCOMPARE(m_card->isExiting(), success);
        QCOMPARE(m_card->form(), Form::Login);
        if (success) {
            QCOMPARE(notices.count(), 0);
            QCOMPARE(completed.count(), 0); // only after the exit animation
            m_card->exitAnimationFinished();
            m_card->exitAnimationFinished();
            QCOMPARE(completed.count(), 1);
            m_card->submit(); // nothing more once leaving
            QCOMPARE(m_fake.calls.size(), 1);
        } else {
            QCOMPARE(notices.count(), 1);
            // noticeShown carries kind, title and text in that order; the title comes from the
            // default errorTitle.
            QCOMPARE(notices.at(0), (QVariantList{QVariant::fromValue(LoginCardState::NoticeKind::Error),
                                                  "Error", *result}));
            QVERIFY(m_card->isNoticeVisible());
            m_card->exitAnimationFinished();
            QCOMPARE(completed.count(), 0);
        }
    }

    // A successful sign-up opens the code form with no notice and no exit; only the later code
    // confirmation finishes the flow.
    void signupSuccessShowsTheCodeFormWithoutNotice() {
        QSignalSpy notices(m_card.get(), &LoginCardState::noticeShown);
        reachCodeForm();
        QCOMPARE(m_fake.calls, QStringList{"signup"});
        QCOMPARE(notices.count(), 0);
        QVERIFY(!m_card->isExiting());
        // "返回" goes to the login form: the card's mode is back to login.
        m_card->goBack();
        QCOMPARE(m_card->form(), Form::Login);
    }

    // An empty text is a success for sign-up as well, so the card still moves on to the code form.
    void signupEmptyTextCountsAsSuccess() {
        m_card->switchAuthMode();
        fillLogin();
        m_card->setConfirmPassword("secret1");
        m_card->submit();
        m_fake.answer(QString());
        QCOMPARE(m_card->form(), Form::ConfirmSignup);
    }

    // A refusal keeps the sign-up form and the typed name, and shows the reply text under the
    // default error title.
    void signupRefusalKeepsTheForm() {
        m_card->switchAuthMode();
        fillLogin("a@x.com", "secret1");
        m_card->setConfirmPassword("secret1");
        m_card->submit();
        m_fake.answer(QString("refused"));
        QCOMPARE(m_card->form(), Form::Signup);
        QCOMPARE(m_card->noticeTitle(), QString("Error"));
        QCOMPARE(m_card->noticeText(), QString("refused"));
        QCOMPARE(m_card->name(), QString("a@x.com"));
    }

    // With no code typed, submit sets the default code error and sends nothing after the earlier
    // sign-up call.
    void codeFormNeedsACode() {
        reachCodeForm();
        m_card->submit();
        QCOMPARE(m_card->codeError(), QString("Confirmation code is empty"));
        QCOMPARE(m_fake.calls, QStringList{"signup"});
    }

    // A pasted code brings white space along; it is not part of the code and costs no try.
    void codeIsSentWithoutSurroundingSpace_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: refused before any request
        QTest::newRow("as typed") << "123456"
                                  << "123456";
        QTest::newRow("leading space") << " 123456"
                                       << "123456";
        QTest::newRow("trailing space") << "123456 "
                                        << "123456";
        QTest::newRow("tab and line break") << "\t123456\r\n"
                                            << "123456";
        // U+3000 is a Unicode space outside ASCII; the row expects it removed like the ASCII white
        // space above.
        QTest::newRow("full-width space") << QString::fromUtf8("\u3000123456") << "123456";
        // Spaces alone trim to nothing, so the card treats this as no code at all.
        QTest::newRow("only spaces") << "   "
                                     << "";
    }

    // An empty sent column means the card must refuse with the code error and make no confirm
    // call.
    void codeIsSentWithoutSurroundingSpace() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        reachCodeForm();
        m_card->setCode(typed);
        m_card->submit();
        if (sent.isEmpty()) {
            QCOMPARE(m_card->codeError(), QString("Confirmation code is empty"));
            QCOMPARE(m_fake.calls, QStringList{"signup"});
            return;
        }
        QCOMPARE(m_fake.calls.last(), QString("confirm"));
        QCOMPARE(m_fake.lastCode, sent);
    }

    // The confirm call reuses the name and password from the earlier sign-up; success shows the
    // default confirmSignupSuccess text under the success title and starts the exit.
    void codeConfirmationUsesTheSignupData() {
        reachCodeForm();
        QSignalSpy completed(m_card.get(), &LoginCardState::submitAnimationCompleted);
        m_card->setCode("123456");
        m_card->submit();
        QCOMPARE(m_fake.calls.last(), QString("confirm"));
        QCOMPARE(m_fake.lastCode, QString("123456"));
        QCOMPARE(m_fake.lastData.name, QString("new@qq.com"));
        QCOMPARE(m_fake.lastData.password, QString("pass123"));
        m_fake.answer(std::nullopt);
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Success);
        QCOMPARE(m_card->noticeTitle(), QString("Success"));
        QCOMPARE(m_card->noticeText(), QString("Account confirmed."));
        QVERIFY(m_card->isExiting());
        m_card->exitAnimationFinished();
        QCOMPARE(completed.count(), 1);
    }

    void codeFormShowsEvenAnEmptyTextAsError_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << "验证码错误";
        QTest::newRow("empty") << "";
    }
    // Unlike the login and sign-up forms, on the code form any reply text, even an empty one, is
    // an error: the card stays on the form, does not exit, and shows the text as given.
    void codeFormShowsEvenAnEmptyTextAsError() {
        QFETCH(QString, text);
        reachCodeForm();
        m_card->setCode("000000");
        m_card->submit();
        m_fake.answer(text);
        QCOMPARE(m_card->form(), Form::ConfirmSignup);
        QVERIFY(!m_card->isExiting());
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Error);
        QCOMPARE(m_card->noticeText(), text);
    }

    // resendCode sends the sign-up data and makes the card busy; success shows the configured
    // resendCodeSuccess text, a reply text shows as an error, and the code form stays in both
    // cases.
    void resendCode() {
        reachCodeForm();
        m_card->resendCode();
        QCOMPARE(m_fake.calls.last(), QString("resend"));
        QCOMPARE(m_fake.lastData.name, QString("new@qq.com"));
        QVERIFY(m_card->isBusy());
        m_fake.answer(std::nullopt);
        QCOMPARE(m_card->noticeText(), QString("resent"));
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Success);
        m_card->resendCode();
        m_fake.answer(QString("too often"));
        QCOMPARE(m_card->noticeText(), QString("too often"));
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Error);
        QCOMPARE(m_card->form(), Form::ConfirmSignup);
    }

    // Recovery checks only the name with the user validator; an error reply keeps the recover
    // form, and success shows the configured text and returns to login without exiting.
    void recovery() {
        m_card->showRecoverForm();
        m_card->submit();
        QCOMPARE(m_card->nameError(), QString("empty"));
        QVERIFY(m_fake.calls.isEmpty());

        m_card->setName("a@outlook.com");
        m_card->submit();
        QCOMPARE(m_fake.calls, QStringList{"recover"});
        QCOMPARE(m_fake.lastName, QString("a@outlook.com"));
        m_fake.answer(QString("该账号不存在"));
        QCOMPARE(m_card->form(), Form::Recover);
        QCOMPARE(m_card->noticeText(), QString("该账号不存在"));

        // Resubmits the same name; this second answer is a success.
        m_card->submit();
        m_fake.answer(std::nullopt);
        QCOMPARE(m_card->noticeKind(), LoginCardState::NoticeKind::Success);
        QCOMPARE(m_card->noticeText(), QString("recovered"));
        QCOMPARE(m_card->form(), Form::Login);
        QVERIFY(!m_card->isExiting());
    }

    // setNoticeDisplayMs shortens the notice time to 10 ms, and QTRY_VERIFY polls the event loop
    // until the card's own timer hides it.
    void noticeHidesAfterItsTime() {
        m_card->setNoticeDisplayMs(10);
        fillLogin();
        m_card->submit();
        m_fake.answer(QString("x"));
        QVERIFY(m_card->isNoticeVisible());
        QTRY_VERIFY(!m_card->isNoticeVisible());
    }

    // Destroys the card while its login callback is pending, then completes that callback; the
    // test has no assertion and passes as long as the late completion runs without touching the
    // card.
    void anAnswerAfterTheCardIsGoneIsDropped() {
        fillLogin();
        m_card->submit();
        m_card.reset();
        m_fake.answer(std::nullopt); // must not touch the destroyed card
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so timers and the event loop work
// without a GUI.
QTEST_GUILESS_MAIN(LoginCardStateTest)
#include "login_card_state_test.moc"
