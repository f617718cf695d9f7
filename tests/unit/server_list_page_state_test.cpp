/*
 * Tests ServerListPageState, which requests the line list from a ScriptedServer as soon as it is
 * constructed and turns each line into a row. initTestCase points the preference store at a
 * temporary config directory and installs an in-memory secret store and a recording system proxy,
 * so no case touches the desktop. Before each case, init installs a fresh Connection and clears
 * the stored line selection. loadedPage builds a state and waits for both its request and its
 * rows. Choosing a row is checked for the order of stored preferences, the event, the toast and
 * navigation, and for its refusal while connected.
 */
#include "backend/account_server.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "lines/event_bus.h"
#include "lines/line_select_event.h"
#include "pages/server_list_page_state.h"
#include "shell/app_services.h"
#include "shell/navigator.h"
#include "support/connection_without_core.h"
#include "support/gadget_fields.h"
#include "support/log_capture.h"
#include "support/recording_system_proxy.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"
#include "ui/home_fakes.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QByteArray kLinesPath = "/ssr-line/lines";

QByteArray envelope(const QByteArray& data) {
    return R"({"statusCode":200,"statusText":"ok","data":)" + data + "}";
}

// A complete line whose user count, region and host are checked in the cases below.
const QByteArray kGoodLine =
    R"({"id":1,"lineName":"香港","lineRegion":"HK","userCount":12,"ssrAddress":"hk.example","tags":"快"})";
} // namespace

class ServerListPageStateTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every preference written in any case goes into this
    // directory.
    QTemporaryDir m_config;
    ScriptedServer m_server;
    std::unique_ptr<Connection> m_connection;

    // Counts the earlier requests first, so the wait only ends on the new state's own request.
    // Each wait is capped at 5000 ms, and a short extra wait catches rows beyond the expected
    // number. Any failure returns nullptr, which makes the caller's QVERIFY(state) fail.
    std::unique_ptr<ServerListPageState> loadedPage(const QByteArray& lines, int expectedRows) {
        m_server.setJson(kLinesPath, envelope(lines));
        const qsizetype before = m_server.requestsTo(kLinesPath).size();
        auto state = std::make_unique<ServerListPageState>();
        if (!QTest::qWaitFor([&] { return m_server.requestsTo(kLinesPath).size() > before; }, 5000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return state->rows().size() == expectedRows; }, 5000))
            return nullptr;
        // A last moment for any rows beyond the expected ones.
        QTest::qWait(50);
        if (state->rows().size() != expectedRows)
            return nullptr;
        return state;
    }

    // Turns the row gadget into a map of its properties by name.
    static QVariantMap row(const ServerListPageState& state, int index) {
        return gadgetFields(state.rows().at(index));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // Set before any preference is read or written, so the store uses the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        // Connecting in a case sets the proxy: a recorded one, never the desktop's.
        AppServices::setSystemProxy(std::make_unique<RecordingSystemProxy>());
        QVERIFY(m_server.listen());
        AppServices::accountServer().baseUrl = m_server.baseUrl();
    }

    void init() {
        AppServices::resetUi();
        m_connection = std::make_unique<Connection>();
        AppServices::setConnection(m_connection.get());
        // Each case starts with no stored line, so values written by one case are not read by the
        // next.
        for (const QString& key :
             {preference_key::selectedLine, preference_key::selectedLineId, preference_key::selectedRegion})
            PreferenceStore::remove(key);
    }

    void rowsShowEveryLineInOrder() {
        LogCapture log;
        auto state = loadedPage("[" + kGoodLine + R"(,
            {"id":2,"lineName":"日本","lineRegion":"JP","userCount":0,"ssrAddress":"jp.example","tags":"x,y"}])",
                                2);
        QVERIFY(state);
        // User counts are shown with the suffix "人", and the region with the prefix " - ".
        QCOMPARE(row(*state, 0).value("userCountText").toString(), QString("12人"));
        QCOMPARE(row(*state, 0).value("name").toString(), QString("香港"));
        QCOMPARE(row(*state, 0).value("regionText").toString(), QString(" - HK"));
        QCOMPARE(row(*state, 1).value("userCountText").toString(), QString("0人"));
        QCOMPARE(row(*state, 1).value("name").toString(), QString("日本"));
        QCOMPARE(state->lines().at(1).host(), std::optional<QString>("jp.example"));

        // The whole list's text form is logged after each line is added.
        const LineRecord& first = state->lines().at(0);
        const LineRecord& second = state->lines().at(1);
        // Rows are added one at a time: the one-element list is logged first, then both elements
        // joined by ", ".
        QVERIFY(log.lines().contains("[" + first.toJson() + "]"));
        QVERIFY(log.lines().contains("[" + first.toJson() + ", " + second.toJson() + "]"));
    }

    void tagsBecomeChips_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("two") << "a,b" << QStringList{"a", "b"};
        // Tags split at every comma and keep empty pieces, so "a,," would give three chips and ""
        // gives one empty chip.
        QTest::newRow("empty middle piece kept") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("empty text is one empty chip") << "" << QStringList{""};
        QTest::newRow("one") << "稳定" << QStringList{"稳定"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    }

    void tagsBecomeChips() {
        QFETCH(QString, tags);
        QFETCH(QStringList, chips);
        // Only id, lineName and tags are present; the other fields are absent.
        const QByteArray line = "{\"id\":1,\"lineName\":\"a\",\"tags\":\"" + tags.toUtf8() + "\"}";
        auto state = loadedPage("[" + line + "]", 1);
        QVERIFY(state);
        QCOMPARE(row(*state, 0).value("tags").toStringList(), chips);
    }

    // Each entry has a wrong type, is missing its tags, or is not an object at all.
    void malformedLineEndsTheLoading_data() {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("id as text") << QByteArray(R"({"id":"2","tags":""})");
        QTest::newRow("id with a fraction") << QByteArray(R"({"id":2.5,"tags":""})");
        QTest::newRow("userCount as text") << QByteArray(R"({"id":2,"userCount":"3","tags":""})");
        QTest::newRow("lineName a number") << QByteArray(R"({"id":2,"lineName":3,"tags":""})");
        QTest::newRow("ssrAddress a flag") << QByteArray(R"({"id":2,"ssrAddress":true,"tags":""})");
        QTest::newRow("lineRegion a list") << QByteArray(R"({"id":2,"lineRegion":[],"tags":""})");
        QTest::newRow("tags missing") << QByteArray(R"({"id":2})");
        QTest::newRow("tags a number") << QByteArray(R"({"id":2,"tags":5})");
        QTest::newRow("not an object") << QByteArray(R"("line")");
    }

    void malformedLineEndsTheLoading() {
        QFETCH(QByteArray, bad);
        // The list is good, bad, good: only the first row appears, so loading stops at the bad
        // entry and the third line is never added.
        auto state = loadedPage("[" + kGoodLine + "," + bad + "," + kGoodLine + "]", 1);
        QVERIFY(state);
        QCOMPARE(row(*state, 0).value("name").toString(), QString("香港"));
    }

    void absentValuesShowAsEmpty() {
        // A null id is accepted, and the absent count and region show as empty text around the
        // fixed "人" and " - ".
        auto state = loadedPage(R"([{"id":null,"tags":"t"}])", 1);
        QVERIFY(state);
        QCOMPARE(row(*state, 0).value("userCountText").toString(), QString("人"));
        QCOMPARE(row(*state, 0).value("regionText").toString(), QString(" - "));
    }

    void unusableRepliesListNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("data not a list") << envelope(R"({"id":1})");
        QTest::newRow("server error") << QByteArray(R"({"statusCode":500,"statusText":"坏了"})");
    }

    void unusableRepliesListNothing() {
        QFETCH(QByteArray, body);
        m_server.setJson(kLinesPath, body);
        const qsizetype before = m_server.requestsTo(kLinesPath).size();
        ServerListPageState state;
        // The request must arrive first; the 100 ms wait then gives any rows time to appear before
        // emptiness is checked.
        QTRY_COMPARE(m_server.requestsTo(kLinesPath).size(), before + 1);
        QTest::qWait(100);
        QVERIFY(state.rows().isEmpty());
    }

    // choose(1) picks the line with id 7. It logs the host, stores the host, the id and
    // "name-region", pops the page back to /home, shows a success toast and publishes one
    // LineSelectEvent.
    void chooseStoresAnnouncesAndCloses() {
        AppServices::navigator().replace("/home");
        AppServices::navigator().push("/serverList");
        auto state = loadedPage("[" + kGoodLine + R"(,
            {"id":7,"lineName":"美国","lineRegion":"US","userCount":3,"ssrAddress":"us.example","tags":""}])",
                                2);
        QVERIFY(state);
        int events = 0;
        QObject subscriber;
        AppServices::eventBus().subscribe<LineSelectEvent>(&subscriber, [&](const LineSelectEvent&) {
            // The selection is stored before the event goes out.
            QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("7"));
            ++events;
        });
        LogCapture log;
        ToastRecorder toasts;

        state->choose(1);

        QVERIFY(log.contains("select node: us.example"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLine), std::optional<QString>("us.example"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("7"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedRegion), std::optional<QString>("美国-US"));
        QCOMPARE(AppServices::navigator().stack(), QStringList{"/home"});
        QCOMPARE(toasts.shown(), QStringList{"success:已为您切换至【美国】加速节点"});
        // Polled, because the event can be delivered after choose returns.
        QTRY_COMPARE(events, 1);
    }

    void chooseWhileConnectedIsRefused() {
        AppServices::navigator().replace("/home");
        AppServices::navigator().push("/serverList");
        // A line id stored earlier must survive the refused choice.
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto state = loadedPage("[" + kGoodLine + "]", 1);
        QVERIFY(state);
        connectWithoutCore(*m_connection);
        int events = 0;
        QObject subscriber;
        AppServices::eventBus().subscribe<LineSelectEvent>(&subscriber,
                                                           [&](const LineSelectEvent&) { ++events; });
        LogCapture log;
        ToastRecorder toasts;

        // While connected, the host is still logged but nothing is stored, the page stays open and
        // only an error toast appears.
        state->choose(0);

        QVERIFY(log.contains("select node: hk.example"));
        QCOMPARE(toasts.shown(), QStringList{"error:当前正在加速中，请先关闭加速！"});
        QCOMPARE(AppServices::navigator().stack(), QStringList({"/home", "/serverList"}));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::optional<QString>("1"));
        QCOMPARE(PreferenceStore::read(preference_key::selectedLine), std::nullopt);
        // Gives any queued event time to arrive before checking that none was published.
        QTest::qWait(20);
        QCOMPARE(events, 0);
    }

    // Pressing a chip only logs its text: nothing is stored and the rows are unchanged.
    void chipPressIsOnlyLogged() {
        auto state = loadedPage("[" + kGoodLine + "]", 1);
        QVERIFY(state);
        LogCapture log;
        state->logTag("快");
        QCOMPARE(log.lines(), QStringList{"快"});
        QCOMPARE(PreferenceStore::read(preference_key::selectedLineId), std::nullopt);
        QCOMPARE(state->rows().size(), 1);
    }
};

QTEST_GUILESS_MAIN(ServerListPageStateTest)
#include "server_list_page_state_test.moc"
