#include "backend/account_server.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "support/test_main.h"
#include "ui/home_ui_environment.h"
#include "ui/page_fixture.h"

#include <QTest>

// Pages are compiled on their first visit, not with the window: every route still shows its page,
// a second visit shows it again, and replace and pop-then-push keep what is below. Steps asked for
// before the first frame wait for it and then run in order.
class RoutePagesTest : public QObject {
    Q_OBJECT

private:
    HomeUiEnvironment m_env;

    [[nodiscard]] static bool showing(const UiHarness& ui, const QString& page, int depth) {
        return ui.waitForPage(page) && HomeUiEnvironment::waitUntilSettled(ui) && ui.stackDepth() == depth;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.setUp()); }

    void init() { QVERIFY(m_env.reset()); }

    void everyRouteShowsItsPage_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("login") << "/login"
                               << "LoginPage";
        QTest::newRow("line list") << "/serverList"
                                   << "ServerListPage";
        QTest::newRow("recharge") << "/pay"
                                  << "PaymentPage";
        QTest::newRow("websites") << "/resources"
                                  << "Resources";
        QTest::newRow("questions") << "/answer"
                                   << "AnswerPage";
    }
    void everyRouteShowsItsPage() {
        QFETCH(QString, route);
        QFETCH(QString, page);
        // The home page itself is the first page loaded on demand.
        auto ui = m_env.openHome();
        QVERIFY(ui);
        Navigator& navigator = AppServices::navigator();
        for (int visit = 1; visit <= 2; ++visit) {
            navigator.push(route);
            QVERIFY2(showing(*ui, page, 2), qPrintable(QStringLiteral("visit %1").arg(visit)));
            navigator.pop();
            QVERIFY(showing(*ui, "HomePage", 1));
        }
    }

    void stepsAskedBeforeTheFirstFrameWaitForIt() {
        // No server: the loading screen stays and asks for nothing itself.
        const QStringList candidates = AppServices::accountServer().candidates;
        AppServices::accountServer().candidates = QStringList(5, ClientTestEnvironment::refusedUrl());
        UiHarness ui;
        AppServices::accountServer().candidates = candidates;
        QVERIFY(!ui.window()->property("firstFrameShown").toBool());
        Navigator& navigator = AppServices::navigator();
        navigator.push("/answer");
        navigator.push("/resources");
        QCOMPARE(ui.currentPage()->objectName(), QString("loadingScreen"));

        QVERIFY(showing(ui, "Resources", 3));
        QVERIFY(ui.window()->property("firstFrameShown").toBool());
        navigator.pop();
        QVERIFY(showing(ui, "AnswerPage", 2));
    }

    void replaceAndPopAndPushKeepTheHomePage() {
        auto ui = m_env.openHome();
        QVERIFY(ui);
        Navigator& navigator = AppServices::navigator();
        navigator.push("/answer");
        QVERIFY(showing(*ui, "AnswerPage", 2));
        navigator.replace("/resources");
        QVERIFY(showing(*ui, "Resources", 2));
        navigator.popAndPush("/pay");
        QVERIFY(showing(*ui, "PaymentPage", 2));
        navigator.pop();
        QVERIFY(showing(*ui, "HomePage", 1));
        QCOMPARE(navigator.stack(), QStringList{"/home"});
    }
};

NIMBREL_UI_TEST_MAIN(RoutePagesTest)
#include "route_pages_test.moc"
