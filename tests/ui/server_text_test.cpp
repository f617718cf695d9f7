/*
 * Checks that text sent by the scripted server is shown as plain text and never rendered as a
 * heading or an image the client would fetch, and that a line card keeps its count and connect
 * mark inside its bounds. initTestCase serves a real PNG at kFetchedPath, so a rich-text render
 * would request it and the server would record that request. Each test scripts JSON answers and
 * opens the home window. The markup test then walks the dialog, a toast, three pages and the login
 * card, counting text items that contain "<h1>" and checking their textFormat. It ends by checking
 * that the image path got no request.
 */
#include "login/login_card_state.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "shell/toast.h"
#include "support/qml_warning_catcher.h"
#include "support/recording_url_launcher.h"
#include "support/test_main.h"
#include "support/ui_harness.h"
#include "ui/home_ui_environment.h"
#include "ui/page_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// The path the markup's img tag points to; a request here can only come from rendering the markup
// as rich text.
const QByteArray kFetchedPath = "/fetched-by-client.png";

// Every text item under root: Text, Label and what derives from them.
QList<QQuickItem*> textItems(QQuickItem* root) {
    QList<QQuickItem*> found;
    if (!root)
        return found;
    // The root is checked before its children, so the list is in depth-first, parent-first order;
    // a null root gives an empty list.
    if (root->inherits("QQuickText"))
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found.append(textItems(child));
    return found;
}

// Text.PlainText
constexpr int kPlainText = 0;
} // namespace

// What the server sends is shown as it is: markup is text, never a heading or a picture that the
// client would fetch. And a recommended line card keeps its count and its mark inside, whatever
// the line is called.
class ServerTextTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test function; init resets it before each one, so servers, settings and
    // windows do not carry over.
    HomeUiEnvironment m_env;
    // The pages in use here say nothing in QML's voice.
    std::unique_ptr<QmlWarningCatcher> m_qmlWarnings = std::make_unique<QmlWarningCatcher>();

    // For "HK" this gives "<h1>HK</h1><img src=\"" followed by the server's base URL,
    // "/fetched-by-client.png" and "\">", so the image points back at the scripted server.
    [[nodiscard]] QString markup(const QString& text) {
        return "<h1>" + text + "</h1><img src=\"" + m_env.server().baseUrl() + QString(kFetchedPath) + "\">";
    }

    // Builds the server's reply envelope as compact JSON; with no data argument the default
    // QJsonValue is serialised as "data":null.
    static QByteArray answer(int statusCode, const QString& statusText, const QJsonValue& data = {}) {
        return QJsonDocument(
                   QJsonObject{{"statusCode", statusCode}, {"statusText", statusText}, {"data", data}})
            .toJson(QJsonDocument::Compact);
    }

    // Builds one line record as the lines endpoint returns it. Only id, name, region and user
    // count vary between calls; the address, status and empty tags are fixed.
    static QJsonObject line(int id, const QString& name, const QString& region, int userCount = 1) {
        return {{"id", id},
                {"lineName", name},
                {"lineRegion", region},
                {"userCount", userCount},
                {"ssrAddress", "a"},
                {"status", 1},
                {"tags", ""}};
    }

    // Every text item of the window that shows markup is plain text; returns how many there are.
    static int checkMarkupIsPlain(const UiHarness& ui) {
        // Only items whose text holds "<h1>" are counted, so the result is the number of places
        // where server markup is on screen.
        int count = 0;
        for (QQuickItem* text : textItems(ui.window()->contentItem())) {
            if (!text->property("text").toString().contains("<h1>"))
                continue;
            ++count;
            // kPlainText is 0, the value of Text.PlainText; any other format (rich, styled or
            // auto-detected) counts as showing markup.
            if (text->property("textFormat").toInt() != kPlainText) {
                qWarning() << "shown as markup:" << text << text->property("text").toString();
                // Returning -1 makes every caller's check fail: the QCOMPARE against a positive
                // count and the "> before" comparison in the page loop.
                return -1;
            }
        }
        return count;
    }

private slots:
    // Runs once. Scripting the PNG as a real image/png reply means a fetch would succeed and be
    // recorded, rather than fail silently.
    void initTestCase() {
        QVERIFY(m_env.setUp());
        QFile picture(AppPaths::join({"assets", "tovik.png"}));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        ScriptedServer::Reply png;
        png.body = picture.readAll();
        png.contentType = "image/png";
        m_env.server().setReply(kFetchedPath, png);
    }

    // Runs after all test functions, so a QML warning from any page opened in any test fails the
    // run, with the warnings joined one per line.
    void cleanupTestCase() {
        QVERIFY2(m_qmlWarnings->warnings().isEmpty(), qPrintable(m_qmlWarnings->warnings().join('\n')));
    }

    // Resets the environment first, then installs the URL launcher again, so each test starts from
    // the same state.
    void init() {
        QVERIFY(m_env.reset());
        RecordingUrlLauncher::install();
    }

    void markupFromTheServerIsShownAsText() {
        ScriptedServer& server = m_env.server();
        QJsonObject first = line(1, markup("香港"), markup("HK"), 12);
        first.insert("tags", markup("快"));
        server.setJson(HomeUiEnvironment::kLinesPath,
                       answer(200, "ok", QJsonArray{first, line(2, "日本", "JP"), line(3, "韩国", "KR")}));
        // A version answer with windowsVersion 9.9.9 and markup content, which the home page shows
        // in the update dialog checked below.
        server.setJson("/ssr/windows/version", answer(200, "ok",
                                                      QJsonObject{{"windowsVersion", "9.9.9"},
                                                                  {"windowsContent", markup("新版本")}}));
        server.setJson("/ssr/website/webList", answer(200, "ok",
                                                      QJsonArray{QJsonObject{{"name", markup("站点")},
                                                                             {"url", "https://site.example/"},
                                                                             {"imageUrl", ""}}}));
        server.setJson("/ssr/app/payMoneyDetail",
                       answer(200, "ok", QJsonObject{{"month", markup("9")}, {"quarter", 25}, {"year", 90}}));

        auto ui = m_env.openHome();
        QVERIFY(ui);
        // The update dialog with the server's text, and the line cards.
        QTRY_VERIFY(ui->find("dialogText") && ui->find("dialogText")->isVisible());
        // At this point the home window is expected to show exactly three markup items, the dialog
        // text among them, all of them plain.
        QCOMPARE(checkMarkupIsPlain(*ui), 3);
        ui->screenshot("server-text-home");

        // An error toast with the server's statusText.
        server.setJson("/ssr/ssr-user/dueDate", answer(500, markup("失败")));
        UiHarness::click(ui->find("userTimeRefresh"));
        QTRY_VERIFY(AppServices::toast().isVisible() && AppServices::toast().text().contains("<h1>失败"));
        int shown = checkMarkupIsPlain(*ui);
        QCOMPARE(shown, 4);
        // The toast is dismissed so it does not linger over the pages opened next.
        AppServices::toast().dismiss();

        // The line list (names, regions, tags), the websites and the prices.
        const QList<QPair<QString, QString>> pages{
            {"/serverList", "ServerListPage"}, {"/resources", "Resources"}, {"/pay", "PaymentPage"}};
        // For each page, the count taken before opening it is the baseline. The page passes once
        // the count rises above that baseline, which shows at least one markup item from the page
        // and every such item plain. The loop then pops back to the home page.
        for (const auto& [route, page] : pages) {
            const int before = checkMarkupIsPlain(*ui);
            // A -1 here means something already on screen renders markup, before the page is even
            // opened.
            QVERIFY(before >= 0);
            QVERIFY(page_fixture::openPage(*ui, route, page));
            // The check is retried while the page loads its data; a -1 never satisfies it, so it
            // times out and fails with the route as the message.
            QTRY_VERIFY2(checkMarkupIsPlain(*ui) > before, qPrintable(route));
            ui->screenshot("server-text-" + page);
            AppServices::navigator().pop();
            QVERIFY(page_fixture::settledOn(*ui, "HomePage"));
        }
        // The login card's notice with the server's refusal.
        server.setJson("/ssr/ssr-user/login", answer(500, markup("密码错误")));
        QVERIFY(page_fixture::openPage(*ui, "/login", "LoginPage"));
        // The card's state object is driven directly, setting name and password and calling
        // submit, rather than typing into the fields.
        auto* card = ui->find("loginCard")->property("card").value<LoginCardState*>();
        QVERIFY(card);
        card->setName("user@qq.com");
        card->setPassword("pass-word-1");
        card->submit();
        QTRY_VERIFY(card->noticeText().contains("<h1>密码错误"));
        QVERIFY(ui->find("noticeText"));
        QCOMPARE(ui->find("noticeText")->property("textFormat").toInt(), kPlainText);
        QVERIFY(checkMarkupIsPlain(*ui) > 0);

        // Nothing of the markup was fetched.
        QTest::qWait(200);
        QCOMPARE(server.requestsTo(kFetchedPath).size(), 0);
    }

    // Long names and regions are cut short on one line; the count and the connect mark stay inside.
    void lineCardKeepsCountAndMarkInside_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "香港"
                               << "HK" << false;
        QTest::newRow("long region") << "SG"
                                     << "SG-Premium-Gaming-01" << true;
        QTest::newRow("long name") << "Singapore-Premium-Gaming"
                                   << "SG" << true;
        QTest::newRow("both long") << "新加坡高级游戏专线一号"
                                   << "SG-Premium-Gaming-01" << true;
    }

    // A user count of 1234 on the first card is long enough to test whether the count gets pushed
    // out of the card.
    void lineCardKeepsCountAndMarkInside() {
        QFETCH(QString, name);
        QFETCH(QString, region);
        QFETCH(bool, elided);
        m_env.server().setJson(HomeUiEnvironment::kLinesPath,
                               answer(200, "ok",
                                      QJsonArray{line(1, name, region, 1234), line(2, "日本", "JP", 8),
                                                 line(3, "韩国", "KR", 5)}));
        auto ui = m_env.openHome();
        QVERIFY(ui);
        QQuickItem* card = ui->find("lineCard0");
        QQuickItem* nameLabel = ui->findIn(card, "cardName");
        QQuickItem* regionLabel = ui->findIn(card, "cardRegion");
        QQuickItem* count = ui->findIn(card, "cardUserCount");
        QQuickItem* mark = ui->findIn(card, "cardMark");
        QVERIFY(nameLabel && regionLabel && count && mark);
        // The count is shown with a leading space and brackets, so 1234 becomes " [ 1234人 ]".
        QCOMPARE(count->property("text").toString(), QString(" [ 1234人 ]"));
        QCOMPARE(mark->property("text").toString(), QString("连接"));
        // Each label must stay on a single line; wrapping would hide a long name's truncation by
        // making the card taller.
        for (QQuickItem* label : {nameLabel, regionLabel, count, mark})
            QCOMPARE(label->property("lineCount").toInt(), 1);
        // The card's own rectangle in its own coordinates, used to check that the count and mark
        // fit inside it.
        const QRectF inside(0, 0, card->width(), card->height());
        for (QQuickItem* item : {count, mark}) {
            // Each item's rectangle is mapped into card coordinates, so nesting inside rows or
            // layouts does not matter.
            const QRectF place = item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(inside.contains(place), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                            .arg(item->objectName())
                                                            .arg(place.x())
                                                            .arg(place.y())
                                                            .arg(place.width())
                                                            .arg(place.height())));
        }
        // The label row fits the card's content width.
        const QRectF countPlace = count->mapRectToItem(card, QRectF(0, 0, count->width(), count->height()));
        // The count's right edge must not pass the card's padded content edge; a card 300 wide
        // with rightPadding 16 allows a right edge up to 284.5, the 0.5 covering rounding.
        QVERIFY(countPlace.right() <= card->width() - card->property("rightPadding").toReal() + 0.5);
        // Elision is read from the truncated property of the name or the region and must match the
        // row's expectation.
        QCOMPARE(nameLabel->property("truncated").toBool() || regionLabel->property("truncated").toBool(),
                 elided);
        // The data tag with spaces replaced names the screenshot, so "long region" gives
        // "line-card-long-region".
        ui->screenshot("line-card-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    }
};

NIMBREL_UI_TEST_MAIN(ServerTextTest)
#include "server_text_test.moc"
