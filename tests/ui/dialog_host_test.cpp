#include "backend/account_server.h"
#include "shell/app_services.h"
#include "shell/dialog_kit.h"
#include "support/test_main.h"
#include "ui/page_fixture.h"

#include <QTest>

// The dialog host is built on first use: until then it is not in the window; then it shows every
// later dialog too and passes the answers on.
class DialogHostTest : public QObject {
    Q_OBJECT

private:
    // The window on the loading screen, with no server to talk to.
    static std::unique_ptr<UiHarness> quietWindow() {
        AppServices::accountServer().candidates = QStringList(5, ClientTestEnvironment::refusedUrl());
        return std::make_unique<UiHarness>();
    }

    static bool shownText(const UiHarness& ui, const QString& text) {
        return QTest::qWaitFor([&] { return ui.findText(text) != nullptr; }, 5000);
    }

private slots:
    void dialogsShowAndAnswerAfterTheFirst() {
        auto ui = quietWindow();
        QVERIFY(!ui->find("dialogCard"));
        DialogKit& dialogs = AppServices::dialogs();
        int confirmed = 0;
        int cancelled = 0;
        for (int round = 1; round <= 2; ++round) {
            const QString title = QStringLiteral("标题 %1").arg(round);
            dialogs.confirm(
                title, "正文", "取消", "确定", [&] { ++cancelled; }, [&] { ++confirmed; });
            QVERIFY(shownText(*ui, title));
            QVERIFY(ui->findText("正文"));
            UiHarness::click(ui->findText("确定"));
            QCOMPARE(confirmed, round);
            UiHarness::click(ui->findText("取消"));
            QCOMPARE(cancelled, round);
            QVERIFY(QTest::qWaitFor([&] { return !ui->find("dialogCard")->isVisible(); }, 5000));
        }
    }
};

NIMBREL_UI_TEST_MAIN(DialogHostTest)
#include "dialog_host_test.moc"
