/*
 * Drives the shared resources page and the FAQ page through a UiHarness, with a ScriptedServer
 * answering as the account server. The resources list is a JSON envelope served at kListPath, and
 * one working picture is registered once at /img/logo.png. The tests check the empty state before
 * the reply, the names shown, the follow button's toggling, search filtering, how loaded pictures
 * are reused when rows are rebuilt, and how a reply that arrives after typing is applied. A
 * RecordingUrlLauncher installed before each test records each URL the page asks to open; the FAQ
 * test reads the question and answer labels of faqColumn in pairs.
 */
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/toast.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/test_main.h"
#include "ui/page_fixture.h"
#include "websites/resources_state.h"

#include <QFile>
#include <QTest>

namespace {
// Every test that opens the resources page sets its reply on this path before opening it.
const QByteArray kListPath = "/ssr/website/webList";
} // namespace

// The shared resources page and the FAQ page on screen.
class ContentPagesTest : public QObject {
    Q_OBJECT

private:
    ClientTestEnvironment m_client;
    RecordingUrlLauncher* m_launcher = nullptr;

    // Four sites, of which three are expected on screen: "Bad" has a numeric url and the tests
    // never see it. GitHub's imageUrl is the registered logo route. The second entry points at a
    // path with no reply, and the fourth at a string that is not a URL, so only the first row can
    // load a picture. .arg fills %1 with the full logo URL, used twice, and %2 with the bare base
    // URL.
    [[nodiscard]] QByteArray sites() const {
        const QString picture = m_client.server().baseUrl() + "/img/logo.png";
        return QStringLiteral(R"({"statusCode":200,"statusText":"ok","data":[
            {"name":"GitHub","url":"https:\/\/github.example/","imageUrl":"%1"},
            {"name":"维基百科","url":"https:\/\/wiki.example/","imageUrl":"%2/img/missing.png"},
            {"name":"Bad","url":7,"imageUrl":"%1"},
            {"name":"Google 搜索","url":"https:\/\/google.example/","imageUrl":"not a picture"}
        ]})")
            .arg(picture, m_client.server().baseUrl())
            .toUtf8();
    }
    // Writes the search field's text property directly, and the page filters on that change, so no
    // key events are needed.
    static void search(const UiHarness& ui, const QString& text) {
        ui.find("searchField")->setProperty("text", text);
    }
    // Names in the order findAll returns the siteName labels under websiteList; the comparisons
    // below rely on that being list order.
    static QStringList shownNames(const UiHarness& ui) {
        QStringList names;
        const QList<QQuickItem*> rows = UiHarness::findAll(ui.find("websiteList"), "siteName");
        for (QQuickItem* row : rows)
            names.append(row->property("text").toString());
        return names;
    }

private slots:
    // Runs once: the logo bytes are read from the app's assets and served as image/png. If the
    // asset can't be opened, the whole test case fails here.
    void initTestCase() {
        page_fixture::useAccountServer(m_client);
        QFile logo(AppPaths::join({"assets", "tovik.png"}));
        QVERIFY(logo.open(QIODevice::ReadOnly));
        ScriptedServer::Reply picture;
        picture.body = logo.readAll();
        picture.contentType = "image/png";
        m_client.server().setReply("/img/logo.png", picture);
    }

    // A fresh launcher for each test, so `opened` lists only the URLs asked for in that test.
    void init() { m_launcher = RecordingUrlLauncher::install(); }

    // The 300 ms delay keeps the reply back until the page is open, so the empty-state text and
    // the field's looks are checked before any row exists.
    void resourcesBeforeAndAfterTheReply() {
        ScriptedServer::Reply slow;
        slow.body = sites();
        slow.delayMs = 300;
        m_client.server().setReply(kListPath, slow);
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/resources", "Resources"));
        QVERIFY(ui.findText("No users found"));
        QCOMPARE(ui.find("searchField")->property("placeholderText").toString(), QString("查找网站"));
        QCOMPARE(ui.find("searchField")->height(), 38.0);

        // QTRY waits for the delayed reply; the list has exactly three names because the entry
        // with a numeric url is dropped.
        QTRY_COMPARE(shownNames(ui), (QStringList{"GitHub", "维基百科", "Google 搜索"}));
        QVERIFY(!ui.findText("No users found"));
        QVERIFY(ui.findText("https://github.example/"));
        QQuickItem* button = ui.find("followButton");
        QCOMPARE(button->size(), QSizeF(110, 35));
        // The good picture loads; the others keep their placeholder.
        const QList<QQuickItem*> placeholders =
            UiHarness::findAll(ui.find("websiteList"), "avatarPlaceholder");
        // Rows in list order: index 0 loads the served logo, index 1 asks for a path with no
        // reply, and index 2 has no usable URL.
        QCOMPARE(placeholders.size(), 3);
        QTRY_VERIFY(!placeholders.at(0)->isVisible());
        QVERIFY(placeholders.at(1)->isVisible());
        QVERIFY(placeholders.at(2)->isVisible());
        // Dismissed so that the toast is not part of the screenshot.
        AppServices::toast().dismiss();
        page_fixture::screenshot(ui, "resources-1-list");

        // Each press opens the site and flips the label between "go！" and "back", so after two
        // presses the launcher has the same URL twice.
        UiHarness::click(ui.findText("go！"));
        QCOMPARE(m_launcher->opened, QStringList{"https://github.example/"});
        QCOMPARE(button->property("text").toString(), QString("back"));
        QTest::qWait(350);
        page_fixture::screenshot(ui, "resources-2-back");
        UiHarness::click(button);
        QCOMPARE(m_launcher->opened, (QStringList{"https://github.example/", "https://github.example/"}));
        QCOMPARE(button->property("text").toString(), QString("go！"));

        // Matching ignores case ("GOO" finds "Google 搜索") and matches inside non-Latin names.
        search(ui, "GOO");
        QCOMPARE(shownNames(ui), QStringList{"Google 搜索"});
        search(ui, "百科");
        QCOMPARE(shownNames(ui), QStringList{"维基百科"});
        page_fixture::screenshot(ui, "resources-3-search");
        // With no match, the empty-state text returns; clearing the field restores all three rows
        // in their first order.
        search(ui, "nothing like it");
        QVERIFY(ui.findText("No users found"));
        search(ui, "");
        QCOMPARE(shownNames(ui), (QStringList{"GitHub", "维基百科", "Google 搜索"}));
    }

    // The rows are made anew after a search, after clearing it and on every opening of the page;
    // a picture loaded once is drawn again each time, not replaced by the placeholder.
    void picturesStayDrawn() {
        // No delay here: each opening gets the list at once.
        m_client.server().setJson(kListPath, sites());
        // Finds the row whose label has this name, goes up two parents to reach the row and checks
        // that its placeholder is hidden. A missing row or placeholder counts as not shown.
        auto pictureShown = [](const UiHarness& ui, const QString& name) {
            for (QQuickItem* label : UiHarness::findAll(ui.find("websiteList"), "siteName")) {
                if (label->property("text").toString() != name)
                    continue;
                QQuickItem* placeholder =
                    UiHarness::findAll(label->parentItem()->parentItem(), "avatarPlaceholder").value(0);
                return placeholder && !placeholder->isVisible();
            }
            return false;
        };
        // The server's request log spans the whole test case, so earlier downloads of the logo are
        // counted and subtracted.
        const qsizetype downloadsBefore = m_client.server().requestsTo("/img/logo.png").size();
        UiHarness ui;
        // Three openings, each ending back on the loading screen, so every opening builds its rows
        // anew.
        for (int opening = 1; opening <= 3; ++opening) {
            QVERIFY(page_fixture::openPage(ui, "/resources", "Resources"));
            QTRY_VERIFY2(pictureShown(ui, "GitHub"), qPrintable(QStringLiteral("opening %1").arg(opening)));
            search(ui, "git");
            QCOMPARE(shownNames(ui), QStringList{"GitHub"});
            QTRY_VERIFY(pictureShown(ui, "GitHub"));
            search(ui, "");
            QCOMPARE(shownNames(ui), (QStringList{"GitHub", "维基百科", "Google 搜索"}));
            QTRY_VERIFY(pictureShown(ui, "GitHub"));
            // The pictures that can not be loaded keep their placeholder.
            QVERIFY(!pictureShown(ui, "维基百科"));
            // Leaves the page; settledOn waits for the loading screen before the next opening.
            AppServices::navigator().pop();
            QVERIFY(page_fixture::settledOn(ui, "loadingScreen"));
        }
        // At most one download: the later rows are drawn from the picture already loaded.
        QVERIFY(m_client.server().requestsTo("/img/logo.png").size() - downloadsBefore <= 1);
    }

    // "g" is typed before the delayed reply arrives. Once the reply lands, fullList holds three
    // sites, but the shown list stays at the empty state until the search text changes again; "gi"
    // then filters the arrived list.
    void aReplyAfterTypingWaitsForTheNextChange() {
        ScriptedServer::Reply slow;
        slow.body = sites();
        slow.delayMs = 300;
        m_client.server().setReply(kListPath, slow);
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/resources", "Resources"));
        search(ui, "g");
        auto* state = ui.currentPage()->findChild<ResourcesState*>();
        QVERIFY(state);
        QTRY_COMPARE(state->fullList().size(), size_t(3));
        QVERIFY(ui.findText("No users found"));
        search(ui, "gi");
        QCOMPARE(shownNames(ui), QStringList{"GitHub"});
    }

    // Each child of faqColumn is one entry whose labels are its question, then its answer, so
    // `texts` alternates question, answer.
    void faqShowsTwelveTextsInOrder() {
        UiHarness ui;
        QVERIFY(page_fixture::openPage(ui, "/answer", "AnswerPage"));
        QVERIFY(ui.findText("常见问题"));
        const QStringList expected{
            "1. 为什么会出现实付金额比页面金额多一元左右？",
            "    多的金额为第三方支付手续费费用，直冲第三方支付平台，约为会员费 5% - 10%",
            "2. 出现节点连接失败的情况？",
            "    更换节点并使用，若全部失败则出现系统性故障，请联系管理员！",
            "3. 支付方式有哪些？",
            "    平台付款支持 "
            "支付宝、微信、qq钱包，具体付款方式取决于第三方支付平台，因平台问题会经常出现某一支付方式失效问题"
            "，请更换另一方式进行付款",
            "3. 支持哪些平台？",
            "    支持windows版本和Android，开通会员即为双版本会员",
            "4. 更换设备密码重置密码失效",
            "    使用绑定绑定设备重置或联系管理员",
            "5. 使用电脑端加速器关机后，出现无法上网的问题？",
            "    打开电脑 网络和Internet关闭代理选项即可",
        };
        QStringList shown;
        QList<QQuickItem*> texts;
        for (QQuickItem* entry : ui.find("faqColumn")->childItems()) {
            for (QQuickItem* label : entry->childItems()) {
                shown.append(label->property("text").toString());
                texts.append(label);
            }
        }
        QCOMPARE(shown, expected);
        // Steps by two, pairing texts[i] (question) with texts[i+1] (answer). The earlier QCOMPARE
        // against twelve strings ensures an even count, so i+1 stays in range.
        for (qsizetype i = 0; i < texts.size(); i += 2) {
            QQuickItem* question = texts.at(i);
            QQuickItem* answer = texts.at(i + 1);
            QCOMPARE(question->objectName(), QString("faqQuestion"));
            QCOMPARE(question->property("color").value<QColor>(), QColor(Qt::red));
            QVERIFY(question->property("font").value<QFont>().pixelSize() >
                    answer->property("font").value<QFont>().pixelSize());
            QVERIFY(answer->property("leftPadding").toReal() > 0);
            QVERIFY(answer->width() <= ui.currentPage()->width());
        }
        // The long third answer wraps within the page.
        QVERIFY(texts.at(5)->property("lineCount").toInt() > 1);
        page_fixture::screenshot(ui, "faq");
    }
};

NIMBREL_UI_TEST_MAIN(ContentPagesTest)
#include "content_pages_test.moc"
