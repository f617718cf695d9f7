// test-needs: port10809 session
#include "backend/account_server.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "build_settings.h"
#include "connection/connection.h"
#include "home/home_page_state.h"
#include "line_user_id.h"
#include "login/login_card_state.h"
#include "pages/server_list_page_state.h"
#include "platform/keychain_secret_store.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "support/account_server_process.h"
#include "support/desktop_probes.h"
#include "support/file_tree.h"
#include "support/log_capture.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/secret_audit.h"
#include "support/test_main.h"
#include "support/test_user_folders.h"
#include "support/ui_harness.h"
#include "unit/port10809_lock.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
// The port the client's core serves its HTTP proxy on; initTestCase stops if anything already
// listens there, and the desktop proxy settings are expected to read it back as 10809.
constexpr quint16 kCorePort = 10809;
// Upper bound for every wait in the journey: twenty seconds.
constexpr int kWaitMs = 20000;
// The line the journey picks in the list, and the card it buys (one calendar month).
const QString kLineId = QStringLiteral("2");
// Used both to find the card item, named "card-" plus this label, and as text the payment page
// body must contain.
const QString kCard = QStringLiteral("月卡");
// Found by its visible text on the payment page, not by an object name.
const QString kPayMethod = QStringLiteral("支付宝");
// Prices the server is started with, so the page shows the server's and not its built-in ones.
const QString kPrices = QStringLiteral("15,40,150");
// The first of kPrices with its unit; seeing it on the page shows the server's prices are in use,
// and the payment page body must contain it too.
const QString kMonthPrice = QStringLiteral("15元");
// Served at /page by m_page; fetchThroughProxy compares what comes back with it, so a match means
// the request went through the core and the line.
const QByteArray kPage = "<html><body>reached through the line</body></html>";

// Hex-encodes the given number of random bytes, so the result has twice as many characters:
// randomHex(3) gives six, randomHex(32) sixty-four. Fresh values each run let the log audit look
// for exactly this run's secrets.
QString randomHex(int bytes) {
    // Left uninitialised because the loop below overwrites every byte.
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& byte : data)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// Listening on port 0 lets the system pick a free port; 0 comes back if listening fails. The probe
// closes its listener when it goes out of scope, so the port is free again when the caller uses
// it.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

#ifdef NIMBREL_ACCOUNT_SERVER_PROGRAM
// Nothing listens on the port once freePort's probe is gone, so a request to this address is
// refused; discovery is given such addresses as candidates that never answer.
QString refusedUrl() {
    return QStringLiteral("http://127.0.0.1:%1").arg(freePort());
}
#endif

// One HTTP exchange the way a browser makes it, straight to loopback.
struct HttpAnswer {
    int status = 0; // 0: no answer
    // Holds the raw Location header, which the confirmation's 303 carries; empty on other answers.
    QByteArray location;
    QByteArray body;
};

// Sends one GET, or a POST when method is exactly "POST", and waits up to kWaitMs for the reply. A
// timeout leaves the answer at status 0 with empty fields.
HttpAnswer browse(QNetworkAccessManager& manager, const QByteArray& method, const QUrl& url,
                  const QByteArray& formBody = {}) {
    QNetworkRequest request(url);
    // Redirects are not followed, so the caller sees the 303 and its Location instead of the page
    // it leads to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = nullptr;
    if (method == "POST") {
        // Posted as a browser posts an HTML form; the journey sends an empty body by default.
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        reply = manager.post(request, formBody);
    } else {
        reply = manager.get(request);
    }
    HttpAnswer answer;
    // qWaitFor keeps the event loop running, which the reply needs in order to finish.
    if (QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) {
        // A reply with no HTTP status, such as a refused connection, gives 0 here, the same as no
        // answer.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.location = reply->rawHeader("Location");
        answer.body = reply->readAll();
    }
    // deleteLater also covers a reply still in flight after a timeout.
    reply->deleteLater();
    return answer;
}

// The date at the start of the subscription panel's due-date line.
std::optional<QDate> shownDueDate(QQuickItem* dueDateLine) {
    // A missing item gives nothing, so a QTRY wait keeps polling until the line appears.
    if (!dueDateLine)
        return std::nullopt;
    // Anchored at the start and needs a space after the yyyy-MM-dd part; compiled once for all
    // calls.
    static const QRegularExpression date(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) "));
    const QRegularExpressionMatch match = date.match(dueDateLine->property("text").toString());
    if (!match.hasMatch())
        return std::nullopt;
    // The digit pattern also matches impossible dates such as month 13; ISO parsing rejects those
    // and they give nothing.
    const QDate parsed = QDate::fromString(match.captured(1), Qt::ISODate);
    return parsed.isValid() ? std::optional<QDate>(parsed) : std::nullopt;
}
} // namespace

// The whole product in one run: the real client window against the reference account server, a
// real V2Ray line server and the client's own core, inside a private desktop session. Each step
// starts where the one before it ended; after a failed step the rest are skipped, except the log
// audit, which checks whatever was logged until then.
class JourneyTest : public QObject {
    Q_OBJECT

private:
    // initTestCase verifies the lock is held before anything touches the core port.
    Port10809Lock m_lock;
    // Collects the client's log lines; operatorEndsTheConnection counts answers in it, and
    // logNeverShowsASecret audits it at the end.
    LogCapture m_log;
    // Base directory for the client's program files; prepareClientFiles fills it and points
    // AppPaths at it.
    QTemporaryDir m_base;
    // What the client writes goes to user folders of this test.
    TestUserFolders m_user;
    // Data directory handed to the account server process.
    QTemporaryDir m_serverData;
    // Directory into which the account server writes line configurations.
    QTemporaryDir m_lineConfigs;
    // Created only when the server program is part of the build; reset in cleanupTestCase after
    // the connection has ended.
    std::unique_ptr<AccountServerProcess> m_server;
    // The line server process, killed in cleanupTestCase if it still runs.
    QProcess m_lineServer;
    // Chosen by freePort before set-line, and audited as a secret at the end.
    quint16 m_linePort = 0;
    // Loopback HTTP server holding the page that is fetched through the line.
    ScriptedServer m_page;
    // Records the addresses the client would hand to a browser; the payment step reads the first
    // one.
    RecordingUrlLauncher* m_launcher = nullptr;
    // Created by the first step, which opens the client window; every later step works on it.
    std::unique_ptr<UiHarness> m_ui;
    // Created right after the window so it catches the very first navigation.
    std::unique_ptr<QSignalSpy> m_navigation;
    // Set by cleanup after a failed step; init then skips every later step except the log audit.
    bool m_stepFailed = false;

    // What the journey learns along the way, and looks for in the log at the end.
    const QString m_email = QStringLiteral("traveller%1@163.com").arg(randomHex(3));
    // "pw-" followed by sixteen hex characters.
    const QString m_password = QStringLiteral("pw-") + randomHex(8);
    // Sixty-four hex characters the server has never issued, stored before the client starts.
    const QString m_staleToken = randomHex(32);
    // Filled by the sign-up step; checked to be six characters long.
    QString m_code;
    QString m_token;
    // Read from the line configuration the account server writes.
    QString m_userId;
    // Due date shown right after sign-up; the payment should move it by a month.
    QDate m_dueDate;
    // Its last path segment is the order id the server's console is audited for.
    QString m_paymentAddress;

    // Cleared by initTestCase and exported through NIMBREL_SCREENSHOT_DIR, so it holds only this
    // run's screenshots.
    static QString screenshotFolder() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/journey-screenshots");
    }

    // Needs m_ui, so it is only called from steps that run after the first one.
    void screenshot(const QString& name) const { m_ui->screenshot(name); }

    // Searches only the current page, so an item with the same name on a page below is not picked
    // up.
    [[nodiscard]] QQuickItem* inPage(const QString& objectName) const {
        return m_ui->findIn(m_ui->currentPage(), objectName);
    }

    // Waits until this page is on top and its transition is over.
    [[nodiscard]] bool settledOn(const QString& objectName) const {
        // Gives false if the page does not appear, the stack item is missing, or busy stays true;
        // each wait has its own kWaitMs.
        QQuickItem* stack = m_ui->find(QStringLiteral("stack"));
        return m_ui->waitForPage(objectName, kWaitMs) && stack &&
               QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, kWaitMs);
    }

    // Gives null unless HomePage is on top, so the state of a home page lying below another page
    // is never used.
    [[nodiscard]] HomePageState* homeState() const {
        QQuickItem* page = m_ui->currentPage();
        return page && page->objectName() == QLatin1String("HomePage") ? page->findChild<HomePageState*>()
                                                                       : nullptr;
    }

    // The card item exposes its state object through its "card" property; null if the item is
    // missing or the property holds another type.
    [[nodiscard]] LoginCardState* loginCard() const {
        QQuickItem* card = inPage(QStringLiteral("loginCard"));
        return card ? card->property("card").value<LoginCardState*>() : nullptr;
    }

    // Sets the text and then emits textEdited as typing would, since writing the property alone is
    // not a user edit.
    void type(const QString& field, const QString& text) const {
        QQuickItem* input = inPage(field + QStringLiteral("Input"));
        QVERIFY2(input, qPrintable(field));
        input->setProperty("text", text);
        QMetaObject::invokeMethod(input, "textEdited");
    }

    // The credential store holds this token (or none), as a store of its own reads it once the
    // client's writes have gone through. Messages never show a token.
    static void expectKeychainToken(const std::optional<QString>& expected) {
        // Stops here unless the client's secret store is a KeychainSecretStore.
        auto* clientStore = dynamic_cast<KeychainSecretStore*>(&AppServices::secretStore());
        QVERIFY2(clientStore, "the client does not use the desktop's credential store");
        // The client's writes and deletes must be finished before a second store loads, or it
        // could read an older state.
        QVERIFY(QTest::qWaitFor([clientStore] { return clientStore->pendingJobs() == 0; }, kWaitMs));
        // A separate store under the same service and key reads what was actually persisted, not
        // the client's in-memory copy.
        KeychainSecretStore reader(QStringLiteral("NimbrelVPN"), {preference_key::token});
        QVERIFY(QTest::qWaitFor([&reader] { return reader.isLoaded(); }, kWaitMs));
        QVERIFY2(reader.isAvailable(), "the credential store could not be read");
        const std::optional<QString> stored = reader.value(preference_key::token);
        // The messages are fixed texts, so a wrong token is never printed.
        if (expected)
            QVERIFY2(stored == expected, "the credential store does not hold the login token");
        else
            QVERIFY2(!stored, "a login token is left in the credential store");
    }

    // A login left from an earlier run, which the server no longer knows.
    void storeStaleToken() const {
        // Written before the client window exists, so the client's start finds a login to try.
        KeychainSecretStore store(QStringLiteral("NimbrelVPN"), {preference_key::token});
        QVERIFY(QTest::qWaitFor([&store] { return store.isLoaded(); }, kWaitMs));
        QVERIFY2(store.isAvailable(), "no usable credential store in this session");
        store.setValue(preference_key::token, m_staleToken);
        // Waits for the write to finish so the client started later reads it.
        QVERIFY(QTest::qWaitFor([&store] { return store.pendingJobs() == 0; }, kWaitMs));
    }

    // GET the loopback page through the core's HTTP proxy; the body, or nothing.
    [[nodiscard]] std::optional<QByteArray> fetchThroughProxy() const {
        // A manager of its own, proxied through the core on 127.0.0.1. A timeout or any network
        // error gives nothing; with the core down nothing listens on the port, which
        // operatorEndsTheConnection expects.
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), kCorePort));
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_page.baseUrl() + QStringLiteral("/page"))));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs))
            return std::nullopt;
        const QByteArray body = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok ? std::optional<QByteArray>(body) : std::nullopt;
    }

    // Copies the core, its configuration and the assets from beside the test program into m_base
    // and then points AppPaths there, so the client works on copies. QFile::copy does not
    // overwrite, which is fine because m_base starts empty.
    void prepareClientFiles() {
        const QString programDir = QCoreApplication::applicationDirPath();
        QVERIFY(QDir().mkpath(m_base.filePath(QStringLiteral("connect"))));
        QVERIFY(QDir().mkpath(m_base.filePath(QStringLiteral("link"))));
        QVERIFY(QFile::copy(programDir + QStringLiteral("/connect/ray"),
                            m_base.filePath(QStringLiteral("connect/ray"))));
        QVERIFY(QFile::copy(programDir + QStringLiteral("/link/config.json"),
                            m_base.filePath(QStringLiteral("link/config.json"))));
        QVERIFY(copyTree(programDir + QStringLiteral("/assets"), m_base.filePath(QStringLiteral("assets"))));
        // Set only after the files exist; cleanupTestCase resets it to an empty path.
        AppPaths::setBaseDirectory(m_base.path());
    }

    // The chosen line points at a V2Ray server on loopback started from the configuration the
    // account server writes for it, as the demo does.
    void startLineServer() {
        // Picked before set-line so the configuration the server writes uses this port.
        m_linePort = freePort();
        QVERIFY(m_linePort != 0);
        // Runs before serve in initTestCase, so the line exists when the server starts serving.
        QVERIFY(m_server->run(
            {QStringLiteral("set-line"), kLineId, QStringLiteral("127.0.0.1"), QString::number(m_linePort)}));
        const auto lines = m_server->lineConfigs(m_lineConfigs.path());
        QVERIFY(lines);
        const auto line =
            std::find_if(lines->cbegin(), lines->cend(),
                         [](const AccountServerProcess::LineConfig& l) { return l.id == kLineId; });
        QVERIFY(line != lines->cend());
        // The written configuration must use the port the test chose.
        QCOMPARE(line->port, m_linePort);
        QFile config(line->file);
        QVERIFY(config.open(QIODevice::ReadOnly));
        // The client id of the first inbound's first client; any missing step in that path gives
        // an empty string, which the next check catches.
        m_userId = QJsonDocument::fromJson(config.readAll())["inbounds"][0]["settings"]["clients"][0]["id"]
                       .toString();
        QVERIFY(!m_userId.isEmpty());

        // The line server's error output shows in the test output; its standard output is thrown
        // away.
        m_lineServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_lineServer.setStandardOutputFile(QProcess::nullDevice());
        // Needs v2ray installed at this absolute path.
        m_lineServer.start(QStringLiteral("/usr/bin/v2ray"), {QStringLiteral("-config"), line->file});
        QVERIFY(m_lineServer.waitForStarted(kWaitMs));
        // A started process may not listen yet; the client connects only after the port accepts.
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(m_linePort), kWaitMs);
    }

private slots:
    // Order matters here: client files, the page server, the account server object, the line
    // server set up through it, serving with the chosen prices, the stale token, then discovery
    // candidates and the recording launcher, all before the first step opens the window.
    void initTestCase() {
#ifndef NIMBREL_ACCOUNT_SERVER_PROGRAM
        // A skip in initTestCase skips every step of the journey.
        QSKIP("the reference account server is not part of this build (NIMBREL_BUILD_SERVER=OFF)");
#else
        QVERIFY(m_lock.isHeld());
        // The credential store and gsettings both work through the session bus.
        QVERIFY2(!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty(),
                 "needs a private desktop session: run it through scripts/in-test-session");
        QVERIFY2(!portAccepts(kCorePort), "something else already listens on 127.0.0.1:10809");
        QVERIFY(m_base.isValid() && m_user.isValid() && m_serverData.isValid() && m_lineConfigs.isValid());
        QDir(screenshotFolder()).removeRecursively();
        qputenv("NIMBREL_SCREENSHOT_DIR", screenshotFolder().toUtf8());

        prepareClientFiles();
        QVERIFY(m_page.listen());
        ScriptedServer::Reply page;
        page.body = kPage;
        page.contentType = "text/html";
        m_page.setReply("/page", page);

        m_server = std::make_unique<AccountServerProcess>(QStringLiteral(NIMBREL_ACCOUNT_SERVER_PROGRAM),
                                                          m_serverData.path());
        startLineServer();
        QVERIFY(m_server->serve({QStringLiteral("--prices"), kPrices, QStringLiteral("--windows-version"),
                                 QString::fromUtf8(build_settings::appVersion)}));
        // Stored before the first step, so the start meets a token the server rejects with 440.
        storeStaleToken();

        // Discovery tries the candidates in order; only the second one answers.
        AppServices::accountServer().candidates =
            QStringList{refusedUrl(), m_server->baseUrl(), refusedUrl(), refusedUrl(), refusedUrl()};
        // The client opens the payment address through this launcher instead of a browser.
        m_launcher = RecordingUrlLauncher::install();
#endif
    }

    void init() {
        // The log audit always runs, so it can check whatever was logged before a failure.
        if (m_stepFailed && QTest::currentTestFunction() != QLatin1String("logNeverShowsASecret"))
            QSKIP("an earlier step of the journey failed");
    }

    void cleanup() {
        // A skipped step does not count as failed, so skips never set the flag themselves.
        if (QTest::currentTestFailed())
            m_stepFailed = true;
    }

    // Takes things down in order: the spy and the window first, then the connection with
    // Reason::Exiting, waiting until the core port closes, then the line and account servers, and
    // finally the real launcher and base directory come back.
    void cleanupTestCase() {
        // Whatever step failed, nothing the journey started outlives it.
        m_navigation.reset();
        m_ui.reset();
        // Shared so a callback that comes after the wait has timed out still writes to live
        // memory.
        auto finished = std::make_shared<bool>(false);
        AppServices::connection().disconnect(Connection::Reason::Exiting, [finished] { *finished = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*finished, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), kWaitMs);
        if (m_lineServer.state() != QProcess::NotRunning) {
            m_lineServer.kill();
            // Reaps the killed process before the function returns.
            m_lineServer.waitForFinished();
        }
        m_server.reset();
        AppServices::setUrlLauncher(std::make_unique<UrlLauncher>());
        AppPaths::setBaseDirectory(QString());
    }

    // Start: the loading screen finds the server, the home page asks with a token the server
    // does not know, and the 440 sends the user to the login page without it.
    void startLeadsToTheLoginPage() {
        // Opening the window starts the client, which runs discovery and the home page's first
        // check.
        m_ui = std::make_unique<UiHarness>();
        m_navigation =
            std::make_unique<QSignalSpy>(&AppServices::navigator(), &Navigator::navigationRequested);
        screenshot(QStringLiteral("01-loading"));

        // The login page settles only after loading, the home page and the 440 have all happened.
        QVERIFY(settledOn(QStringLiteral("LoginPage")));
        // Discovery picked the second candidate, and "/ssr" is appended to its address.
        QCOMPARE(AppServices::accountServer().baseUrl, m_server->baseUrl() + QStringLiteral("/ssr"));
        QVERIFY(m_navigation->size() >= 2);
        QCOMPARE(m_navigation->at(0),
                 (QVariantList{QVariant::fromValue(Navigator::Operation::Replace), QStringLiteral("/home")}));
        // The expired login leaves no page of the session under the login page.
        QCOMPARE(m_navigation->at(1), (QVariantList{QVariant::fromValue(Navigator::Operation::ResetTo),
                                                    QStringLiteral("/login")}));
        QCOMPARE(AppServices::navigator().stack(), QStringList{QStringLiteral("/login")});
        // The token must be gone both from the preferences and from the credential store.
        QVERIFY2(!PreferenceStore::read(preference_key::token), "the login token is still in use");
        expectKeychainToken(std::nullopt);
        screenshot(QStringLiteral("02-login-after-440"));
    }

    // Sign-up with the code the server mailed; the token goes to the credential store.
    void signUpWithTheMailedCode() {
        LoginCardState* card = loginCard();
        QVERIFY(card);
        UiHarness::click(inPage(QStringLiteral("switchAuthButton")));
        // The switch button turns the card from login to sign-up.
        QCOMPARE(card->form(), LoginCardState::Form::Signup);
        type(QStringLiteral("userField"), m_email);
        type(QStringLiteral("passwordField"), m_password);
        type(QStringLiteral("confirmPasswordField"), m_password);
        screenshot(QStringLiteral("03-sign-up-form"));
        UiHarness::click(inPage(QStringLiteral("submitButton")));
        // The card moves on to code entry only after the server accepted the sign-up.
        QTRY_COMPARE_WITH_TIMEOUT(card->form(), LoginCardState::Form::ConfirmSignup, kWaitMs);

        // Read from the account server, which mails the code to this address.
        m_code = m_server->mailedCode(m_email);
        QCOMPARE(m_code.size(), 6);
        type(QStringLiteral("codeField"), m_code);
        screenshot(QStringLiteral("04-code-form"));
        UiHarness::click(inPage(QStringLiteral("submitButton")));
        QVERIFY(settledOn(QStringLiteral("HomePage")));
        QCOMPARE(AppServices::navigator().stack(), QStringList{QStringLiteral("/home")});

        // value_or turns a missing token into an empty one, which fails the next check.
        m_token = PreferenceStore::read(preference_key::token).value_or(QString());
        QVERIFY(!m_token.isEmpty());
        // Sign-up must yield a new token, not reuse the stale one.
        QVERIFY(m_token != m_staleToken);
        expectKeychainToken(m_token);

        HomePageState* home = homeState();
        QVERIFY(home);
        QVERIFY(!home->isOn());
        // The link check every half second instead of every five minutes.
        home->setWatchdogIntervalMs(500);
        // The line fills in asynchronously; the date is read only once it parses.
        QTRY_VERIFY_WITH_TIMEOUT(shownDueDate(inPage(QStringLiteral("dueDateLine"))), kWaitMs);
        m_dueDate = *shownDueDate(inPage(QStringLiteral("dueDateLine")));
        // A new account starts with the trial day.
        QVERIFY(m_dueDate >= QDate::currentDate());
        screenshot(QStringLiteral("05-home"));
    }

    // The line list page: the chosen line is stored and the page closes.
    void chooseALine() {
        UiHarness::click(inPage(QStringLiteral("selectLocation")));
        QVERIFY(settledOn(QStringLiteral("ServerListPage")));
        auto* list = m_ui->currentPage()->property("pageState").value<ServerListPageState*>();
        QVERIFY(list);
        // The list loads asynchronously; row indices are valid only once it is filled.
        QTRY_VERIFY_WITH_TIMEOUT(!list->lines().empty(), kWaitMs);
        int row = -1;
        // Compares ids as numbers; the last matching row wins, and row stays -1 if none matches.
        for (std::size_t i = 0; i < list->lines().size(); ++i) {
            if (list->lines()[i].id() == kLineId.toLongLong())
                row = static_cast<int>(i);
        }
        QVERIFY2(row >= 0, "the chosen line is not listed");
        // The delegate for that row appears after the list has laid it out.
        QTRY_VERIFY_WITH_TIMEOUT(inPage(QStringLiteral("serverRow%1").arg(row)), kWaitMs);
        screenshot(QStringLiteral("06-line-list"));

        UiHarness::click(
            m_ui->findIn(inPage(QStringLiteral("serverRow%1").arg(row)), QStringLiteral("chooseButton")));
        QVERIFY(settledOn(QStringLiteral("HomePage")));
        // Choosing a line stores its id in the preferences and returns to the home page.
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>(kLineId));
        screenshot(QStringLiteral("07-line-chosen"));
    }

    // The power button: the core starts, the system proxy points at it, and a page on loopback
    // is reached through the line.
    void connectAndBrowse() {
        HomePageState* home = homeState();
        QVERIFY(home);
        UiHarness::click(inPage(QStringLiteral("powerButton")));
        QTRY_VERIFY_WITH_TIMEOUT(home->isOn(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(kCorePort), kWaitMs);
        // The page comes back only if the request went through the core and the line to loopback.
        QCOMPARE(fetchThroughProxy(), std::optional<QByteArray>(kPage));
        // gsettings prints strings with quotes and integers without them, hence 'manual' but
        // 10809.
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'manual'"),
                                  kWaitMs);
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), QString("'127.0.0.1'"));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "port"), QString("10809"));
        screenshot(QStringLiteral("08-connected"));
    }

    // The operator ends the connection; the next link check disconnects the client.
    void operatorEndsTheConnection() {
        HomePageState* home = homeState();
        QVERIFY(home);
        QVERIFY(home->isOn());
        // The kick is run through the server program, addressed by the account's email.
        QVERIFY(m_server->run({QStringLiteral("kick"), m_email}));
        // The 500 ms link check set at sign-up makes the client notice quickly.
        QTRY_VERIFY_WITH_TIMEOUT(!home->isOn(), kWaitMs);
        QVERIFY(!AppServices::connection().isOn());
        // The server keeps answering "end" until the next connect; that never switches the client on.
        QSignalSpy switched(home, &HomePageState::isOnChanged);
        const QString endAnswer = QStringLiteral(R"({"code":"1"})");
        // Counting before the wait and waiting for a higher count proves at least one more "end"
        // answer arrived while the spy was watching.
        const qsizetype endAnswers = m_log.lines().count(endAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(m_log.lines().count(endAnswer) > endAnswers, kWaitMs);
        QCOMPARE(switched.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"), kWaitMs);
        // With the core gone, the same fetch must fail.
        QCOMPARE(fetchThroughProxy(), std::nullopt);
        QQuickItem* selectLocation = inPage(QStringLiteral("selectLocation"));
        QVERIFY(selectLocation && selectLocation->isVisible());
        screenshot(QStringLiteral("09-disconnected-by-operator"));
    }

    // "充值" in the side menu, a card and a method, and the payment page the browser would open.
    void rechargeOpensThePaymentPage() {
        UiHarness::click(inPage(QStringLiteral("moreButton")));
        QQuickItem* drawer = inPage(QStringLiteral("zoomDrawer"));
        QVERIFY(drawer);
        // Progress 1.0 means the drawer is fully open before its entries are searched and clicked.
        QTRY_COMPARE_WITH_TIMEOUT(drawer->property("progress").toReal(), 1.0, kWaitMs);
        screenshot(QStringLiteral("10-side-menu"));
        QQuickItem* recharge = nullptr;
        // Entries are matched by text; the last match wins.
        for (QQuickItem* entry : UiHarness::findAll(drawer, QStringLiteral("menuEntry"))) {
            if (entry->property("text").toString() == QStringLiteral("充值"))
                recharge = entry;
        }
        QVERIFY(recharge);
        UiHarness::click(recharge);
        QVERIFY(settledOn(QStringLiteral("PaymentPage")));

        // The server's prices replace the built-in ones.
        QTRY_VERIFY_WITH_TIMEOUT(m_ui->findText(kMonthPrice), kWaitMs);
        UiHarness::click(inPage(QStringLiteral("card-") + kCard));
        UiHarness::click(m_ui->findText(kPayMethod));
        UiHarness::click(inPage(QStringLiteral("payButton")));
        // Exactly one address is expected; a second would mean the button opened the page twice.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->opened.size(), 1, kWaitMs);
        m_paymentAddress = m_launcher->opened.first();
        QVERIFY2(m_paymentAddress.startsWith(m_server->baseUrl() + QStringLiteral("/ssr/pay/")),
                 "the payment page is not on the account server");
        screenshot(QStringLiteral("11-pay-page"));
    }

    // The user confirms on the payment page; back home, a refresh shows the due date a month on.
    void paymentMovesTheDueDate() {
        QNetworkAccessManager browser;
        // Goes straight to the server, so no proxy setting can change the answer.
        browser.setProxy(QNetworkProxy::NoProxy);
        const QUrl pageUrl(m_paymentAddress);
        const HttpAnswer page = browse(browser, "GET", pageUrl);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(m_email.toUtf8()));
        QVERIFY(page.body.contains(kCard.toUtf8()));
        QVERIFY(page.body.contains(kMonthPrice.toUtf8()));
        // Takes the action of the first form posted with method post.
        static const QRegularExpression form(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\""));
        const QRegularExpressionMatch action = form.match(QString::fromUtf8(page.body));
        QVERIFY2(action.hasMatch(), "the payment page has no confirmation form");
        // Resolving against the page URL handles a relative action.
        const HttpAnswer confirmed = browse(browser, "POST", pageUrl.resolved(QUrl(action.captured(1))));
        QCOMPARE(confirmed.status, 303);
        const HttpAnswer paid =
            browse(browser, "GET", pageUrl.resolved(QUrl(QString::fromUtf8(confirmed.location))));
        QCOMPARE(paid.status, 200);
        QVERIFY(paid.body.contains("支付成功"));

        UiHarness::click(inPage(QStringLiteral("backButton")));
        QVERIFY(settledOn(QStringLiteral("HomePage")));
        UiHarness::click(inPage(QStringLiteral("userTimeRefresh")));
        // addMonths clamps to the last day of a shorter month, so the 31st moves to the 30th or to
        // the end of February.
        const QDate expected = m_dueDate.addMonths(1);
        QTRY_COMPARE_WITH_TIMEOUT(shownDueDate(inPage(QStringLiteral("dueDateLine"))),
                                  std::optional<QDate>(expected), kWaitMs);
        screenshot(QStringLiteral("12-due-date-moved"));
    }

    // "退出" in the side menu: back to the login page, the token gone, the line still chosen.
    void logOutKeepsTheLineSelection() {
        QQuickItem* drawer = inPage(QStringLiteral("zoomDrawer"));
        QVERIFY(drawer);
        // The drawer may still be open from the recharge step; it is opened only if closed.
        if (!drawer->property("isOpen").toBool())
            UiHarness::click(inPage(QStringLiteral("moreButton")));
        QTRY_COMPARE_WITH_TIMEOUT(drawer->property("progress").toReal(), 1.0, kWaitMs);
        UiHarness::click(m_ui->findIn(drawer, QStringLiteral("logoutEntry")));
        QVERIFY(settledOn(QStringLiteral("LoginPage")));
        QCOMPARE(AppServices::navigator().stack(), QStringList{QStringLiteral("/login")});
        QVERIFY2(!PreferenceStore::read(preference_key::token), "the login token is still in use");
        expectKeychainToken(std::nullopt);
        // Logging out keeps both the line id and the stored line.
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>(kLineId));
        QVERIFY(PreferenceStore::read(preference_key::selectedLine).has_value());
        // The core has been off since the operator ended the connection.
        QVERIFY(!portAccepts(kCorePort));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), QString("'none'"));
        screenshot(QStringLiteral("13-logged-out"));
    }

    // Over the whole journey, neither the client's log nor the server's console shows a secret.
    void logNeverShowsASecret() {
        // An empty capture would make the audit below pass without checking anything.
        QVERIFY(!m_log.lines().isEmpty());
        const QString scrambled = QString::fromStdString(nimbrel::scrambleUserId(m_userId.toStdString()));
        const QList<Secret> clientSecrets{
            {QStringLiteral("password"), m_password},
            {QStringLiteral("stale token"), m_staleToken},
            {QStringLiteral("login token"), m_token},
            {QStringLiteral("mail code"), m_code, true},
            {QStringLiteral("line user id"), m_userId},
            {QStringLiteral("scrambled line user id"), scrambled},
            {QStringLiteral("user id placeholder of the template"), QStringLiteral("tmpUserId")},
            {QStringLiteral("line server port"), QString::number(m_linePort), true},
            {QStringLiteral("template outbound"), QStringLiteral("vnext")},
            {QStringLiteral("credentials member"), QStringLiteral("\"userId\"")},
        };
        // After a successful journey every value must be known; after a failure some stay empty,
        // so the check is skipped then.
        if (!m_stepFailed) {
            for (const Secret& secret : clientSecrets)
                QVERIFY2(!secret.value.isEmpty(), qPrintable(secret.label));
        }
        const QStringList clientLeaks = leakedSecrets(m_log.lines(), clientSecrets);
        QVERIFY2(clientLeaks.isEmpty(), qPrintable(QStringLiteral("client log: ") + clientLeaks.join(", ")));

        // The last path segment of the payment address; empty if the payment step never ran.
        const QString orderId = QUrl(m_paymentAddress).path().section(QLatin1Char('/'), -1);
        const QList<Secret> serverSecrets{
            {QStringLiteral("password"), m_password},    {QStringLiteral("login token"), m_token},
            {QStringLiteral("mail code"), m_code, true}, {QStringLiteral("line user id"), m_userId},
            {QStringLiteral("order id"), orderId},
        };
        // The console is split into lines so it is audited the same way as the client's log.
        const QStringList serverLeaks =
            leakedSecrets(m_server->console().split(QLatin1Char('\n')), serverSecrets);
        QVERIFY2(serverLeaks.isEmpty(),
                 qPrintable(QStringLiteral("server console: ") + serverLeaks.join(", ")));
    }
};

NIMBREL_UI_TEST_MAIN(JourneyTest)
#include "journey_test.moc"
