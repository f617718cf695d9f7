/*
 * Tests ResourcesState against a ScriptedServer that serves the website list at kListPath. Before
 * each case, init resets the shared UI services, installs a fresh RecordingUrlLauncher and
 * restores the default reply, so a case that overrides the reply does not affect the next one. A
 * case builds a new state and calls initialize to send the request, then waits for the reply to
 * fill fullList. It then reads the shown list through websites(), a model read by roles, and
 * drives it with onSearch and tap. Logged lines and toasts are captured to check side effects.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/json_text.h"
#include "shell/app_services.h"
#include "support/log_capture.h"
#include "support/recording_url_launcher.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"
#include "websites/resources_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// The state's request, made against the base URL that initTestCase points at the server, arrives
// at this path.
const QByteArray kListPath = "/ssr/website/webList";

// Wraps a data array in a success envelope; for example, listReply("[]") gives
// {"statusCode":200,"statusText":"ok","data":[]}.
QByteArray listReply(const QByteArray& dataJson) {
    return R"({"statusCode":200,"statusText":"ok","data":)" + dataJson + "}";
}

// Four well-formed entries around three malformed ones.
const QByteArray kSites = listReply(R"([
    {"name":"GitHub","url":"https:\/\/github.example","imageUrl":"http:\/\/127.0.0.1:1/g.png"},
    {"name":"Google 搜索","url":"https:\/\/google.example","imageUrl":""},
    {"url":"https:\/\/nameless.example","imageUrl":""},
    {"name":"知乎问答","url":"https:\/\/zhihu.example","imageUrl":""},
    {"name":"Broken","url":42,"imageUrl":""},
    "not an object",
    {"name":"Wikipedia","url":"https:\/\/wiki.example","imageUrl":""}
])");
} // namespace

// The website list: reply handling, the search over it and the row buttons.
class ResourcesStateTest : public QObject {
    Q_OBJECT

private:
    // Listens once for the whole test; init only swaps the reply served at kListPath.
    ScriptedServer m_server;
    // Replaced in init, so it records only the addresses that the current case asks to open.
    RecordingUrlLauncher* m_launcher = nullptr;

    static QStringList names(const WebsiteList& websites) {
        QStringList list;
        for (const auto& website : websites)
            list.append(website->name);
        return list;
    }
    // Reads the model's list, which can differ from fullList once a search has run.
    static QStringList shownNames(ResourcesState& state) { return names(state.websites()->websites()); }

    // A page whose reply has arrived.
    static void loaded(ResourcesState& state) {
        state.initialize();
        // Waits for the four entries of kSites, so only cases served the default reply call this;
        // the others wait on rowCount instead.
        QTRY_COMPARE(state.fullList().size(), size_t(4));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_server.listen());
        // The server URL plus "/ssr" serves as the base, which is why kListPath begins with
        // "/ssr".
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        // The HTTP manager must follow the account server's base, or the state's request would
        // miss the scripted server.
        QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
    }

    void init() {
        AppServices::resetUi();
        m_launcher = RecordingUrlLauncher::install();
        m_server.setJson(kListPath, kSites);
    }

    // Whole numbers print without a fraction, an absent value prints as null, and objects and
    // arrays print in compact form.
    void jsonTextForms_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QJsonValue("2025-01-31 23:59:59") << "2025-01-31 23:59:59";
        QTest::newRow("whole number") << QJsonValue(25) << "25";
        QTest::newRow("fraction") << QJsonValue(12.5) << "12.5";
        QTest::newRow("short decimal") << QJsonValue(0.1) << "0.1";
        QTest::newRow("true") << QJsonValue(true) << "true";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "null";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "null";
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << R"({"a":1})";
        QTest::newRow("array") << QJsonValue(QJsonArray{1, "x"}) << R"([1,"x"])";
    }
    void jsonTextForms() {
        QFETCH(QJsonValue, value);
        QTEST(jsonText(value), "text");
    }

    // No request has been sent without initialize, so both the state and its model are empty.
    void emptyBeforeTheReply() {
        ResourcesState state;
        QVERIFY(state.isEmpty());
        QCOMPARE(state.websites()->rowCount(), 0);
    }

    void replyListsTheWellFormedEntriesInOrder() {
        LogCapture log;
        ResourcesState state;
        // The spy is created before the reply arrives so that emissions during loading are
        // counted; only "at least once" is checked, because the count is not fixed.
        QSignalSpy shown(&state, &ResourcesState::shownChanged);
        loaded(state);
        QCOMPARE(names(state.fullList()), (QStringList{"GitHub", "Google 搜索", "知乎问答", "Wikipedia"}));
        // Until the first search the shown list is the full list.
        QCOMPARE(shownNames(state), names(state.fullList()));
        QVERIFY(!state.isEmpty());
        QVERIFY(shown.count() >= 1);
        // Row 0 carries its address, a cleared opened flag and, because its image address is http,
        // a picture address.
        const auto first = state.websites()->index(0);
        QCOMPARE(first.data(WebsiteListModel::UrlRole).toString(), QString("https://github.example"));
        QCOMPARE(first.data(WebsiteListModel::OpenedRole).toBool(), false);
        QCOMPARE(first.data(WebsiteListModel::PictureRole).toString(), QString("http://127.0.0.1:1/g.png"));
        // Exactly one log line holds the prefix followed by the text form of the whole reply
        // object, including the malformed entries.
        QCOMPARE(log.lines().count(QStringLiteral("版本信息：") +
                                   jsonText(QJsonDocument::fromJson(kSites).object())),
                 1);
    }

    // A file: image address yields no picture address, while the raw text stays readable through
    // ImageUrlRole.
    void pictureIsLoadedOnlyFromWebAddresses() {
        m_server.setJson(
            kListPath,
            listReply(R"([{"name":"a","url":"https:\/\/a.example","imageUrl":"file:\/\/\/etc/passwd"}])"));
        ResourcesState state;
        state.initialize();
        QTRY_COMPARE(state.websites()->rowCount(), 1);
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::PictureRole).toString(), QString());
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::ImageUrlRole).toString(),
                 QString("file:///etc/passwd"));
    }

    // Matching ignores letter case, finds a piece anywhere inside the name, searches names only
    // and keeps reply order.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("small letters find capitals") << "git" << QStringList{"GitHub"};
        QTest::newRow("capitals") << "GIT" << QStringList{"GitHub"};
        QTest::newRow("mixed case, middle") << "tHu" << QStringList{"GitHub"};
        QTest::newRow("several, reply order") << "g" << QStringList{"GitHub", "Google 搜索"};
        QTest::newRow("part of a Chinese name") << "问答" << QStringList{"知乎问答"};
        QTest::newRow("Chinese after a space") << "e 搜" << QStringList{"Google 搜索"};
        QTest::newRow("no match") << "zzz" << QStringList{};
        QTest::newRow("url is not searched") << "example" << QStringList{};
        QTest::newRow("empty keeps all")
            << "" << QStringList{"GitHub", "Google 搜索", "知乎问答", "Wikipedia"};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        ResourcesState state;
        loaded(state);
        state.onSearch(text);
        QCOMPARE(shownNames(state), shown);
        // isEmpty follows the shown list, and a search never shrinks fullList.
        QCOMPARE(state.isEmpty(), shown.isEmpty());
        QCOMPARE(state.fullList().size(), size_t(4));
    }

    void clearingRestoresReplyOrder() {
        ResourcesState state;
        loaded(state);
        // "w" matches only the last name, so its row moves to index 0 while the search is active.
        state.onSearch("w");
        QCOMPARE(shownNames(state), QStringList{"Wikipedia"});
        state.onSearch("");
        QCOMPARE(shownNames(state), (QStringList{"GitHub", "Google 搜索", "知乎问答", "Wikipedia"}));
    }

    // The reply is delayed by 150 ms so that a search runs first. When the reply arrives, the
    // shown list stays empty until the next onSearch filters the now full list.
    void aReplyAfterTypingStartedWaitsForTheNextChange() {
        ScriptedServer::Reply slow;
        slow.body = kSites;
        slow.delayMs = 150;
        m_server.setReply(kListPath, slow);
        ResourcesState state;
        state.initialize();
        state.onSearch("g");
        QVERIFY(state.isEmpty());
        QTRY_COMPARE(state.fullList().size(), size_t(4));
        QVERIFY(state.isEmpty());
        state.onSearch("gi");
        QCOMPARE(shownNames(state), QStringList{"GitHub"});
    }

    // Each tap flips the row's opened flag and opens its address, whatever the flag was. An index
    // past the end opens nothing.
    void tapFlipsAndOpensEveryTime() {
        ResourcesState state;
        loaded(state);
        state.tap(0);
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::OpenedRole).toBool(), true);
        QCOMPARE(m_launcher->opened, QStringList{"https://github.example"});
        state.tap(0);
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::OpenedRole).toBool(), false);
        QCOMPARE(m_launcher->opened, (QStringList{"https://github.example", "https://github.example"}));
        state.tap(99); // no such row
        QCOMPARE(m_launcher->opened.size(), 2);
    }

    // After "wiki", row 0 is the last full-list entry; tapping it sets the flag on the same entry
    // that fullList holds, so the flag is still set at row 3 once the search is cleared.
    void flagIsSharedWithTheFullList() {
        ResourcesState state;
        loaded(state);
        state.onSearch("wiki");
        state.tap(0);
        QVERIFY(state.fullList().back()->isOpened);
        state.onSearch("");
        QCOMPARE(state.websites()->index(3).data(WebsiteListModel::OpenedRole).toBool(), true);
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::OpenedRole).toBool(), false);
    }

    // The launcher refuses a file: address, so nothing is recorded and an error toast appears, yet
    // the tap still flips the opened flag.
    void aRefusedAddressShowsAnErrorAndTheRowStaysUsable() {
        m_server.setJson(kListPath,
                         listReply(R"([{"name":"a","url":"file:\/\/\/etc/passwd","imageUrl":""}])"));
        ToastRecorder toasts;
        ResourcesState state;
        state.initialize();
        QTRY_COMPARE(state.websites()->rowCount(), 1);
        state.tap(0);
        QVERIFY(m_launcher->opened.isEmpty());
        QCOMPARE(toasts.shown().last(), QString("error:无法打开该网站"));
        QCOMPARE(state.websites()->index(0).data(WebsiteListModel::OpenedRole).toBool(), true);
    }

    // A 404 reply logs the marker and adds no rows.
    void failureLogsTheMarkerAndStaysEmpty() {
        m_server.setJson(kListPath, "{}", 404);
        LogCapture log;
        ResourcesState state;
        state.initialize();
        // The marker is 29 dashes followed by 60 '>' characters, 89 in all, as the next line
        // checks.
        const QString marker = QStringLiteral("-----------------------------") + QString(60, '>');
        QCOMPARE(marker.size(), 89);
        QTRY_VERIFY(log.lines().contains(marker));
        QVERIFY(state.isEmpty());
    }
};

QTEST_MAIN(ResourcesStateTest)
#include "resources_state_test.moc"
