// test-needs: port10809
#include "backend/preference_keys.h"
#include "connection/connection.h"
#include "connection/proxy_journal.h"
#include "home/home_page_state.h"
#include "line_user_id.h"
#include "platform/core_platform.h"
#include "shell/app_services.h"
#include "shell/exit_handling.h"
#include "shell/navigator.h"
#include "shell/window_control.h"
#include "support/desktop_probes.h"
#include "support/line_server.h"
#include "support/test_main.h"
#include "ui/home_ui_environment.h"
#include "ui/page_fixture.h"
#include "unit/port10809_lock.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {
constexpr quint16 kCorePort = 10809;
const QString kUserId = QStringLiteral("6d1a2b3c-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QByteArray kLinkPath = "/ssr/ssr-user/linkData";

// Processes running the client's core file right now.
int coresRunning(const QString& corePath) {
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && core_platform::runsExecutable(pid, corePath.toStdString()))
            ++count;
    }
    return count;
}

// Notes the most cores of ours that ran at the same time while it lives.
class CoreCounter {
public:
    explicit CoreCounter(QString corePath) : m_corePath(std::move(corePath)) {
        QObject::connect(&m_poll, &QTimer::timeout,
                         [this] { m_most = std::max(m_most, coresRunning(m_corePath)); });
        m_poll.start(10);
    }
    [[nodiscard]] int mostAtOnce() const { return m_most; }

private:
    QString m_corePath;
    QTimer m_poll;
    int m_most = 0;
};
} // namespace

// The connection belongs to the process, not to a page: pages of an expired session go, a new home
// page shows the connection as it is, and whatever the user presses or closes, at most one core of
// ours runs and none is left behind. With the real core and a loopback line server.
class ConnectionOwnerTest : public QObject {
    Q_OBJECT

private:
    Port10809Lock m_lock;
    HomeUiEnvironment m_env;
    LineServer m_line{kUserId};
    QByteArray m_credentials;

    [[nodiscard]] HomePageState* home(const UiHarness& ui) const { return HomeUiEnvironment::homeState(ui); }

    void answerLinkChecks(int statusCode) {
        m_env.server().setJson(kLinkPath, QByteArrayLiteral(R"({"statusCode":)") +
                                              QByteArray::number(statusCode) +
                                              R"(,"statusText":"ok","data":{"code":"0"}})");
    }

    void waitUntilNoCore() {
        QTRY_VERIFY_WITH_TIMEOUT(!portAccepts(kCorePort), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(coresRunning(m_env.corePath()), 0, 20000);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_lock.isHeld());
        QVERIFY2(!portAccepts(kCorePort), "something else already listens on 127.0.0.1:10809");
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(m_env.setUp());
        QVERIFY(m_line.start());
    }

    void init() {
        QVERIFY(m_env.reset());
        QVERIFY(m_env.installRealCore());
        proxy_journal::remove();
        const QJsonObject data{
            {"ip", "127.0.0.1"},
            {"port", "1"},
            {"userId", QString::fromStdString(nimbrel::scrambleUserId(kUserId.toStdString()))},
            {"type", "vmess"},
            {"data", m_line.clientTemplate()}};
        m_credentials =
            QJsonDocument(QJsonObject{{"statusCode", 200}, {"statusText", "ok"}, {"data", data}}).toJson();
        m_env.server().setJson(HomeUiEnvironment::credentialsPath("1"), m_credentials);
        PreferenceStore::write(preference_key::selectedLineId, "1");
    }

    void cleanup() {
        bool done = false;
        AppServices::connection().disconnect(Connection::Reason::Exiting, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        waitUntilNoCore();
    }

    // The login expires while a page is open over the home page; after the next login one home
    // page lives, shows the connection as it is, and its button ends the one core.
    void anExpiryOnAPushedPageThenANewLogin_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("recharge") << "/pay"
                                  << "PaymentPage";
        QTest::newRow("line list") << "/serverList"
                                   << "ServerListPage";
        QTest::newRow("shared websites") << "/resources"
                                         << "Resources";
        QTest::newRow("questions") << "/answer"
                                   << "AnswerPage";
    }

    void anExpiryOnAPushedPageThenANewLogin() {
        QFETCH(QString, route);
        QFETCH(QString, page);
        auto ui = m_env.openHome();
        QVERIFY(ui);
        CoreCounter cores(m_env.corePath());
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(kCorePort), 20000);
        QVERIFY(page_fixture::openPage(*ui, route, page));

        // The home page's link check under the open page meets the expiry.
        answerLinkChecks(440);
        home(*ui)->setWatchdogIntervalMs(50);
        home(*ui)->startTimer();
        QVERIFY(page_fixture::settledOn(*ui, QStringLiteral("LoginPage")));
        QCOMPARE(AppServices::navigator().stack(), QStringList{Navigator::kLoginRoute});
        QTRY_VERIFY(ui->window()->findChildren<HomePageState*>().isEmpty());
        QTRY_VERIFY(!ui->find(page));
        // The expiry logs the user out; it does not end the connection.
        QVERIFY(AppServices::connection().isOn());
        QVERIFY(portAccepts(kCorePort));

        answerLinkChecks(200);
        AppServices::navigator().popAndPush(Navigator::kHomeRoute);
        QVERIFY(page_fixture::settledOn(*ui, QStringLiteral("HomePage")));
        QCOMPARE(ui->window()->findChildren<HomePageState*>().size(), 1);
        QVERIFY(home(*ui)->isOn());
        QCOMPARE(coresRunning(m_env.corePath()), 1);

        UiHarness::click(ui->find(QStringLiteral("powerButton")));
        QVERIFY(!home(*ui)->isOn());
        waitUntilNoCore();
        QCOMPARE(cores.mostAtOnce(), 1);
        QCOMPARE(m_env.proxy().calls.last(), QString("clear"));
    }

    // Closing the window on the login page after an expiry: the core ends, the proxy is cleared,
    // the program quits, and taking the shell down after that calls into nothing that is gone.
    void closingAfterAnExpiryWhileConnected() {
        auto ui = m_env.openHome();
        QVERIFY(ui);
        bool quit = false;
        installExitHandling(*qApp, AppServices::connection(), AppServices::window(),
                            [&quit] { quit = true; });
        QVERIFY(HomeUiEnvironment::connect(*ui));
        QTRY_VERIFY_WITH_TIMEOUT(portAccepts(kCorePort), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(proxy_journal::read(QString(), 0).has_value(), 20000);

        answerLinkChecks(440);
        home(*ui)->setWatchdogIntervalMs(50);
        home(*ui)->startTimer();
        QVERIFY(page_fixture::settledOn(*ui, QStringLiteral("LoginPage")));
        QVERIFY(!AppServices::window().isPreventClose());

        ui->window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(quit, 20000);
        waitUntilNoCore();
        QCOMPARE(m_env.proxy().calls.last(), QString("clear"));
        QVERIFY(!proxy_journal::read(QString(), 0).has_value());
        // The order main() takes things down in.
        ui.reset();
        answerLinkChecks(200);
    }

    // Presses in quick succession: never two cores, none after the last disconnect.
    void quickPresses_data() {
        QTest::addColumn<QString>("presses"); // "p" a press, "w" wait until connected, digits: ms of pause
        QTest::addColumn<int>("replyDelayMs");
        QTest::newRow("double press while the line is asked for") << "pp" << 300;
        QTest::newRow("second press within the start delay") << "pwp" << 0;
        QTest::newRow("off and on again within the start delay") << "pwpp" << 0;
        QTest::newRow("three presses while the core starts") << "pwp200p" << 0;
    }

    void quickPresses() {
        QFETCH(QString, presses);
        QFETCH(int, replyDelayMs);
        if (replyDelayMs > 0) {
            ScriptedServer::Reply slow;
            slow.delayMs = replyDelayMs;
            slow.body = m_credentials;
            m_env.server().setReply(HomeUiEnvironment::credentialsPath("1"), slow);
        }
        auto ui = m_env.openHome();
        QVERIFY(ui);
        CoreCounter cores(m_env.corePath());
        QQuickItem* button = ui->find(QStringLiteral("powerButton"));
        QString pause;
        for (const QChar step : presses + QLatin1Char(' ')) {
            if (step.isDigit()) {
                pause += step;
                continue;
            }
            if (!pause.isEmpty())
                QTest::qWait(pause.toInt());
            pause.clear();
            if (step == QLatin1Char('p'))
                UiHarness::click(button);
            else if (step == QLatin1Char('w'))
                QTRY_VERIFY(home(*ui)->isOn());
        }
        // Whatever the presses left, it settles with one core at most; the button then ends it.
        QTest::qWait(2000);
        QVERIFY(coresRunning(m_env.corePath()) <= 1);
        QCOMPARE(coresRunning(m_env.corePath()), home(*ui)->isOn() ? 1 : 0);
        if (home(*ui)->isOn())
            UiHarness::click(button);
        waitUntilNoCore();
        QVERIFY(cores.mostAtOnce() <= 1);
    }
};

NIMBREL_UI_TEST_MAIN(ConnectionOwnerTest)
#include "connection_owner_test.moc"
