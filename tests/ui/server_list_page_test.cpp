/*
 * Checks the line list page opened over the home page: each scripted line becomes a row named
 * serverRow0, serverRow1 and so on, with its user count, name, region and tag chips. openList sets
 * the lines reply after the home page is up and waits for the last expected row, so every test
 * starts from a settled list. Pressing a chip only logs its text, while choosing a row stores the
 * line, logs it and returns to the home page.
 */
#include "backend/preference_keys.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "support/ui_harness.h"
#include "ui/home_ui_environment.h"

#include <QTest>

namespace {
// Walks the visual tree depth-first and collects every item with this objectName; a null root adds
// nothing.
void collect(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& found) {
    if (!root)
        return;
    if (root->objectName() == objectName)
        found.append(root);
    for (QQuickItem* child : root->childItems())
        collect(child, objectName, found);
}

// The chips of one row, left to right.
QList<QQuickItem*> chipsOf(QQuickItem* row) {
    QList<QQuickItem*> chips;
    collect(row, QStringLiteral("tagChip"), chips);
    // Sorts top to bottom, then left to right, so chips wrapped onto a second line come after the
    // first line: chips at (0,0), (50,0) and (0,30) keep that order.
    std::sort(chips.begin(), chips.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return chips;
}

QStringList chipTexts(QQuickItem* row) {
    QStringList texts;
    for (QQuickItem* chip : chipsOf(row))
        texts.append(chip->property("text").toString());
    return texts;
}

// Gives an empty string when the item is missing, so the comparison reports a mismatch instead of
// crashing.
QString textOf(const UiHarness& ui, QQuickItem* row, const char* objectName) {
    QQuickItem* item = ui.findIn(row, QString::fromLatin1(objectName));
    return item ? item->property("text").toString() : QString();
}
} // namespace

// The line list page, reached by pushing "/serverList" over the home page.
class ServerListPageTest : public QObject {
    Q_OBJECT

private:
    HomeUiEnvironment m_env;

    // The home page, then the line list over it with its rows loaded.
    std::unique_ptr<UiHarness> openList(const QByteArray& lines, int expectedRows) {
        auto ui = m_env.openHome();
        if (!ui)
            return nullptr;
        // Set only after the home page is open, so the home page's own request still gets the
        // environment's default lines.
        m_env.server().setJson(HomeUiEnvironment::kLinesPath, HomeUiEnvironment::envelope(lines));
        AppServices::navigator().push("/serverList");
        if (!ui->waitForPage("ServerListPage"))
            return nullptr;
        // Rows are numbered from zero: three expected rows means waiting for "serverRow2".
        const QString last = QStringLiteral("serverRow%1").arg(expectedRows - 1);
        if (!QTest::qWaitFor([&] { return ui->findIn(ui->currentPage(), last) != nullptr; }, 5000))
            return nullptr;
        if (!HomeUiEnvironment::waitUntilSettled(*ui))
            return nullptr;
        // Every failed wait returns null, which the calling test checks with QVERIFY.
        return ui;
    }

private slots:
    void initTestCase() { QVERIFY(m_env.setUp()); }

    void init() { QVERIFY(m_env.reset()); }

    void rowsShowCountNameRegionAndChips() {
        auto ui = openList(HomeUiEnvironment::kLines, 3);
        QVERIFY(ui);
        QVERIFY(ui->findText("节点列表"));
        QQuickItem* row = ui->findIn(ui->currentPage(), "serverRow0");
        // The first of kLines is Hong Kong with 12 users and the tags 快 and 稳; the region is shown
        // after " - ".
        QCOMPARE(textOf(*ui, row, "rowUserCount"), QString("12人"));
        QCOMPARE(textOf(*ui, row, "rowName"), QString("香港"));
        QCOMPARE(textOf(*ui, row, "rowRegion"), QString(" - HK"));
        QCOMPARE(chipTexts(row), QStringList({"快", "稳"}));
        QVERIFY(ui->findIn(row, "chooseButton"));
        ui->screenshot("server-list");
    }

    // Tags are split on commas and empty pieces are kept: "a,,b" gives three chips with an empty
    // middle one, and an empty tag string still gives a single empty chip.
    void chipsFollowTheTagText() {
        // One row per case of the splitting rule.
        const QList<QPair<QByteArray, QStringList>> cases{
            {"a,b", {"a", "b"}},
            {"a,,b", {"a", "", "b"}},
            {"", {""}},
            {"单个", {"单个"}},
        };
        QByteArray lines = "[";
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // For i = 0 this appends {"id":1,"lineName":"n","tags":"a,b"}, with a comma before
            // each later entry.
            lines += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i + 1) +
                     ",\"lineName\":\"n\",\"tags\":\"" + cases.at(i).first + "\"}";
        }
        lines += "]";
        auto ui = openList(lines, static_cast<int>(cases.size()));
        QVERIFY(ui);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QQuickItem* row = ui->findIn(ui->currentPage(), QStringLiteral("serverRow%1").arg(i));
            QVERIFY2(row, cases.at(i).first.constData());
            QCOMPARE(chipTexts(row), cases.at(i).second);
        }
    }

    void chipPressIsOnlyLogged() {
        auto ui = openList(HomeUiEnvironment::kLines, 3);
        QVERIFY(ui);
        // Index 1 of the first row's chips is "稳".
        QQuickItem* chip = chipsOf(ui->findIn(ui->currentPage(), "serverRow0")).value(1);
        QVERIFY(chip);
        LogCapture log;
        UiHarness::click(chip);
        QMetaObject::invokeMethod(chip, "pressAndHold");
        // A click and a press-and-hold each log the chip's text once, and neither one navigates
        // nor stores a line.
        QCOMPARE(log.lines(), QStringList({"稳", "稳"}));
        QCOMPARE(ui->currentPage()->objectName(), QString("ServerListPage"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::nullopt);
    }

    void malformedLineEndsTheLoading() {
        // The second line's id is a string, so only the first row is built and no later line gets
        // a row.
        auto ui = openList(R"([
            {"id":1,"lineName":"香港","lineRegion":"HK","userCount":12,"ssrAddress":"hk.example","tags":"a"},
            {"id":"2","lineName":"日本","lineRegion":"JP","userCount":8,"ssrAddress":"jp.example","tags":"b"},
            {"id":3,"lineName":"韩国","lineRegion":"KR","userCount":5,"ssrAddress":"kr.example","tags":"c"}])",
                           1);
        QVERIFY(ui);
        QVERIFY(!ui->findIn(ui->currentPage(), "serverRow1"));
        QCOMPARE(textOf(*ui, ui->findIn(ui->currentPage(), "serverRow0"), "rowName"), QString("香港"));
    }

    void choosingClosesThePage() {
        auto ui = openList(HomeUiEnvironment::kLines, 3);
        QVERIFY(ui);
        LogCapture log;
        UiHarness::click(ui->findIn(ui->findIn(ui->currentPage(), "serverRow0"), "chooseButton"));
        QVERIFY(log.contains("select node: hk.example"));
        QVERIFY(ui->waitForPage("HomePage"));
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/home"});
        // The line is stored by its address, and the region is stored as the name and region
        // joined by "-".
        QCOMPARE(PreferenceStore::read(preference_key::selectedLine), std::optional<QString>("hk.example"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedRegion), std::optional<QString>("香港-HK"));
    }
};

NIMBREL_UI_TEST_MAIN(ServerListPageTest)
#include "server_list_page_test.moc"
