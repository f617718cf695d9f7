/*
 * Drives the recent-connection panel state against a scripted loopback server. The tests check the
 * line cards the panel builds from the lines reply, how the stored line choice highlights them,
 * and what tapping a card does. Before each test, init clears the three stored line preferences
 * and scripts the default three-line reply. A panel constructed afterwards requests the list once
 * and fills its cards when the reply lands on the event loop. Cards are read back as field maps
 * through gadgetFields, and setIsOn switches the connection state before a card's look or a tap is
 * checked.
 */
#include "backend/account_server.h"
#include "backend/preference_keys.h"
#include "backend/preference_store.h"
#include "lines/event_bus.h"
#include "lines/line_select_event.h"
#include "panels/recent_connection_state.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/toast.h"
#include "support/gadget_fields.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"
#include "ui/home_fakes.h"

#include <QColor>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Path the panel fetches its line list from; requestsTo on it counts how many requests the panel
// actually sent.
const QByteArray kLinesPath = "/ssr-line/lines";

// Wraps a data payload in the server's reply envelope with statusCode 200 by default. For example,
// envelope("[]", 201) is a well-formed reply that unusableRepliesKeepTheCards expects the panel to
// ignore.
QByteArray envelope(const QByteArray& data, int statusCode = 200) {
    return R"({"statusCode":)" + QByteArray::number(statusCode) + R"(,"statusText":"ok","data":)" + data +
           "}";
}

const QByteArray kThreeLines = R"([
    {"id":1,"lineName":"香港","lineRegion":"HK","userCount":12,"ssrAddress":"hk.example","status":1,"tags":"a"},
    {"id":2,"lineName":"日本","lineRegion":"JP","userCount":8,"ssrAddress":"jp.example","status":0,"tags":"b"},
    {"id":3,"lineName":"韩国","lineRegion":"KR","userCount":0,"ssrAddress":"kr.example","status":0,"tags":""}
])";

// Field map of the card at index, read through its gadget properties; at() assumes the card list
// has already reached that size.
QVariantMap card(const RecentConnectionState& state, int index) {
    return gadgetFields(state.cards().at(index));
}

// Builds a QColor from a 0xAARRGGBB value so the alpha byte takes part in comparisons; 0x15000000,
// for example, is black at low alpha.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}
} // namespace

class RecentConnectionStateTest : public QObject {
    Q_OBJECT

private:
    // Scratch config home set in initTestCase, so every preference write lands in a throwaway
    // directory.
    QTemporaryDir m_config;
    // One loopback server for the whole run; init rescripts the lines path before each test, so a
    // reply set by one test never reaches the next.
    ScriptedServer m_server;

    // A panel whose first line list has arrived.
    std::unique_ptr<RecentConnectionState> loadedPanel(int expectedCards) {
        // Construction alone starts the lines request; no further call is needed before waiting.
        auto state = std::make_unique<RecentConnectionState>();
        // Waits up to five seconds for the reply to fill exactly expectedCards cards; on time-out
        // the null return makes the caller's QVERIFY fail.
        if (!QTest::qWaitFor([&] { return state->cards().size() == expectedCards; }, 5000))
            return nullptr;
        return state;
    }

    // Reads straight from the preference store, so tests check what a tap persisted rather than
    // the panel's in-memory choice.
    static std::optional<QString> stored(const QString& key) { return PreferenceStore::read(key); }

private slots:
    // Runs once before any panel exists: the config path and secret store must be in place before
    // preferences are touched, and the account server is then pointed at the scripted one.
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        AppServices::setSecretStore(std::make_unique<MemorySecretStore>());
        QVERIFY(m_server.listen());
        AppServices::accountServer().baseUrl = m_server.baseUrl();
    }

    void init() {
        AppServices::resetUi();
        // Clears all three stored line keys so a choice written by one test never highlights cards
        // in the next.
        for (const QString& key :
             {preference_key::selectedLine, preference_key::selectedLineId, preference_key::selectedRegion})
            PreferenceStore::remove(key);
        m_server.setJson(kLinesPath, envelope(kThreeLines));
    }

    void setUpRequestsLinesAndReadsStoredChoice() {
        PreferenceStore::write(preference_key::selectedLineId, "2");
        // Counted before construction, so the check below proves the panel sent exactly one
        // request of its own.
        const qsizetype before = m_server.requestsTo(kLinesPath).size();
        RecentConnectionState state;
        // The stored choice is read at once; the cards come with the reply.
        QCOMPARE(state.selectedId(), QString("2"));
        // Cards are empty right after construction because the reply is handled only on the event
        // loop; QTRY_COMPARE then spins it until all three appear.
        QVERIFY(state.cards().isEmpty());
        QTRY_COMPARE(state.cards().size(), 3);
        QCOMPARE(m_server.requestsTo(kLinesPath).size(), before + 1);

        QStringList names;
        for (int i = 0; i < 3; ++i)
            names.append(card(state, i).value("name").toString());
        QCOMPARE(names, QStringList({"香港", "日本", "韩国"}));
        QCOMPARE(card(state, 0).value("region").toString(), QString("HK"));
        // The count is wrapped in brackets after a leading space, and a count of 0 is still shown
        // rather than hidden.
        QCOMPARE(card(state, 0).value("userCountText").toString(), QString(" [ 12人 ]"));
        QCOMPARE(card(state, 2).value("userCountText").toString(), QString(" [ 0人 ]"));
        QVERIFY(!card(state, 0).value("selected").toBool());
        // Stored id 2 selects the second card, matched by its id field, not by position.
        QVERIFY(card(state, 1).value("selected").toBool());
    }

    void nothingStoredHighlightsNothing() {
        // With nothing stored the selected id is an empty string and every card stays unselected.
        auto state = loadedPanel(3);
        QVERIFY(state);
        QCOMPARE(state->selectedId(), QString());
        for (const QVariant& each : state->cards())
            QVERIFY(!gadgetFields(each).value("selected").toBool());
    }

    void cardLook_data() {
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("cardColor");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<QColor>("labelColor");
        QTest::addColumn<QColor>("userCountColor");
        QTest::addColumn<QString>("markText");
        QTest::addColumn<QColor>("markColor");

        // Only a card that is both connected and selected is raised, to elevation 3, and shows the
        // connected mark; every other row expects elevation 0.
        QTest::newRow("connected, selected") << true << true << argb(0xFFFFFFFF) << 3 << argb(0xFF000000)
                                             << argb(0xFF4CAF50) << "已连接" << argb(0xFF1ABB1D);
        // A connected line makes the unselected rows gray, so the connected card stands apart.
        QTest::newRow("connected, not selected") << true << false << argb(0x15000000) << 0 << kGrayColor()
                                                 << kGrayColor() << "连接" << argb(0xFF000000);
        // While disconnected, selected and unselected rows differ only in card color; label, count
        // and mark colors are the same.
        QTest::newRow("disconnected, selected") << false << true << argb(0xFF9E9E9E) << 0 << argb(0xFFFFFFFF)
                                                << argb(0xFFFFEB3B) << "连接" << argb(0xFFF9A825);
        QTest::newRow("disconnected, not selected")
            << false << false << kDarkSurfaceColor() << 0 << argb(0xFFFFFFFF) << argb(0xFFFFEB3B) << "连接"
            << argb(0xFFF9A825);
    }

    void cardLook() {
        QFETCH(bool, isOn);
        QFETCH(bool, selected);
        QFETCH(QColor, cardColor);
        QFETCH(int, elevation);
        QFETCH(QColor, labelColor);
        QFETCH(QColor, userCountColor);
        QFETCH(QString, markText);
        QFETCH(QColor, markColor);
        // Stored id 1 makes card 0 the selected one, so a selected row inspects card 0 and any
        // other row inspects card 1.
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto state = loadedPanel(3);
        QVERIFY(state);
        // Switched after loading, so card looks must follow the connection state without a new
        // reply.
        state->setIsOn(isOn);
        const QVariantMap look = card(*state, selected ? 0 : 1);
        QCOMPARE(look.value("selected").toBool(), selected);
        QCOMPARE(look.value("cardColor").value<QColor>(), cardColor);
        QCOMPARE(look.value("elevation").toInt(), elevation);
        QCOMPARE(look.value("labelColor").value<QColor>(), labelColor);
        QCOMPARE(look.value("userCountColor").value<QColor>(), userCountColor);
        QCOMPARE(look.value("markText").toString(), markText);
        QCOMPARE(look.value("markColor").value<QColor>(), markColor);
        // connected holds only when isOn and selected are both true, as in the first data row
        // alone.
        QCOMPARE(look.value("connected").toBool(), isOn && selected);
    }

    void headingFollowsState() {
        auto state = loadedPanel(3);
        QVERIFY(state);
        // The heading color depends on isOn alone and changes without a reload.
        QCOMPARE(state->headingColor(), argb(0xFFBDBDBD));
        state->setIsOn(true);
        QCOMPARE(state->headingColor(), kGrayColor());
    }

    void tapWhileDisconnectedChoosesTheLine() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto state = loadedPanel(3);
        QVERIFY(state);
        // The loading toast is shown before the recorder starts, so the recorder is expected to
        // hold only the toast caused by the tap.
        AppServices::toast().showLoading("busy");
        ToastRecorder toasts;
        // A tap on card 1 while disconnected selects id 2 and persists three values: the card's
        // address, its id, and its name and region joined by a hyphen.
        state->chooseCard(1);
        QCOMPARE(state->selectedId(), QString("2"));
        QVERIFY(card(*state, 1).value("selected").toBool());
        QVERIFY(!card(*state, 0).value("selected").toBool());
        QCOMPARE(stored(preference_key::selectedLine), std::optional<QString>("jp.example"));
        QCOMPARE(stored(preference_key::selectedLineId), std::optional<QString>("2"));
        QCOMPARE(stored(preference_key::selectedRegion), std::optional<QString>("日本-JP"));
        QCOMPARE(toasts.shown(), QStringList{"success:已为您切换至【日本】线路"});
    }

    void tapWhileConnectedOnlyTellsToDisconnect() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto state = loadedPanel(3);
        QVERIFY(state);
        state->setIsOn(true);
        // Index 0 is the card already chosen and index 2 another one; a tap on either only shows
        // the disconnect notice.
        for (int index : {0, 2}) {
            ToastRecorder toasts;
            state->chooseCard(index);
            QCOMPARE(toasts.shown(), QStringList{"info:请先断开VPN以后再切换节点！"});
            QCOMPARE(state->selectedId(), QString("1"));
            QCOMPARE(stored(preference_key::selectedLineId), std::optional<QString>("1"));
            // selectedLine stays unset because init removed it and a refused tap writes nothing.
            QCOMPARE(stored(preference_key::selectedLine), std::nullopt);
        }
    }

    void lineSelectEventMovesHighlight() {
        PreferenceStore::write(preference_key::selectedLineId, "1");
        auto state = loadedPanel(3);
        QVERIFY(state);
        const qsizetype requests = m_server.requestsTo(kLinesPath).size();
        // Only the stored id changes; the event is what makes the panel read it again.
        PreferenceStore::write(preference_key::selectedLineId, "3");
        AppServices::eventBus().fire(LineSelectEvent{});
        // Delivery comes later on the event loop, never during the fire.
        QCOMPARE(state->selectedId(), QString("1"));
        QTRY_COMPARE(state->selectedId(), QString("3"));
        QVERIFY(card(*state, 2).value("selected").toBool());
        // Moving the highlight rereads the preference only and sends no new lines request.
        QCOMPARE(m_server.requestsTo(kLinesPath).size(), requests);

        // Once the panel is gone the event reaches nobody.
        state.reset();
        AppServices::eventBus().fire(LineSelectEvent{});
        // The short wait lets any queued delivery run after the panel is destroyed; the test
        // expects it to reach nothing.
        QTest::qWait(20);
    }

    void equalIdsAreHighlightedTogether() {
        // Id 5 appears on two cards, and both are expected selected, so selection compares ids
        // rather than picking one card.
        m_server.setJson(kLinesPath, envelope(R"([
            {"id":5,"lineName":"香港","lineRegion":"HK","userCount":1,"ssrAddress":"a","status":0},
            {"id":6,"lineName":"日本","lineRegion":"JP","userCount":1,"ssrAddress":"b","status":0},
            {"id":5,"lineName":"美国","lineRegion":"US","userCount":1,"ssrAddress":"c","status":0}])"));
        PreferenceStore::write(preference_key::selectedLineId, "5");
        auto state = loadedPanel(3);
        QVERIFY(state);
        QVERIFY(card(*state, 0).value("selected").toBool());
        QVERIFY(!card(*state, 1).value("selected").toBool());
        QVERIFY(card(*state, 2).value("selected").toBool());
    }

    void abnormalOnlyForStatusMinusOne() {
        // Only the number -1 marks a line abnormal; the text "-1", 0 and a missing status do not.
        m_server.setJson(kLinesPath, envelope(R"([
            {"id":1,"lineName":"a","status":-1},
            {"id":2,"lineName":"b","status":0},
            {"id":3,"lineName":"c","status":"-1"},
            {"id":4,"lineName":"d"}])"));
        auto state = loadedPanel(4);
        QVERIFY(state);
        QList<bool> abnormal;
        for (const QVariant& each : state->cards())
            abnormal.append(gadgetFields(each).value("abnormal").toBool());
        QCOMPARE(abnormal, QList<bool>({true, false, false, false}));
        // An out-of-order line can still be chosen.
        state->chooseCard(0);
        QCOMPARE(stored(preference_key::selectedLineId), std::optional<QString>("1"));
    }

    void flagFollowsTheLineName() {
        // Only the plain name 日本 maps to its own png; an unknown name, a name with a path in
        // front, a number and a missing name all get the placeholder.
        m_server.setJson(kLinesPath, envelope(R"([
            {"id":1,"lineName":"日本"},
            {"id":2,"lineName":"火星"},
            {"id":3,"lineName":"../flags/日本"},
            {"id":4,"lineName":7},
            {"id":5}])"));
        auto state = loadedPanel(5);
        QVERIFY(state);
        QStringList flags;
        for (const QVariant& each : state->cards())
            flags.append(gadgetFields(each).value("flagSource").toUrl().fileName());
        QCOMPARE(flags, QStringList({"日本.png", "placeholder.png", "placeholder.png", "placeholder.png",
                                     "placeholder.png"}));
    }

    void valuesOfOtherTypesAreShownAndStoredAsText() {
        // Values of other types become text: the id x9 stays as given, 2.5 prints as 2.5, the
        // numeric address is stored as 7, and the missing region reads null in the card and in the
        // stored region.
        m_server.setJson(kLinesPath,
                         envelope(R"([{"id":"x9","lineName":"香港","userCount":2.5,"ssrAddress":7}])"));
        auto state = loadedPanel(1);
        QVERIFY(state);
        QCOMPARE(card(*state, 0).value("userCountText").toString(), QString(" [ 2.5人 ]"));
        QCOMPARE(card(*state, 0).value("region").toString(), QString("null"));
        state->chooseCard(0);
        QCOMPARE(stored(preference_key::selectedLine), std::optional<QString>("7"));
        QCOMPARE(stored(preference_key::selectedLineId), std::optional<QString>("x9"));
        QCOMPARE(stored(preference_key::selectedRegion), std::optional<QString>("香港-null"));
        QCOMPARE(state->selectedId(), QString("x9"));
    }

    void overlappingRefreshesNeverDuplicateCards() {
        auto state = loadedPanel(3);
        QVERIFY(state);
        // A 100 ms delay makes the two refreshes below overlap, so both replies arrive after both
        // requests were sent.
        ScriptedServer::Reply slow;
        slow.body = envelope(kThreeLines);
        slow.delayMs = 100;
        m_server.setReply(kLinesPath, slow);
        const qsizetype before = m_server.requestsTo(kLinesPath).size();
        state->getServerList();
        state->getServerList();
        QTRY_COMPARE(m_server.requestsTo(kLinesPath).size(), before + 2);
        // Waits out both delayed replies; three cards afterwards means the second reply replaced
        // the list instead of adding to it.
        QTest::qWait(300);
        QCOMPARE(state->cards().size(), 3);
    }

    void replyReplacesTheList() {
        auto state = loadedPanel(3);
        QVERIFY(state);
        m_server.setJson(kLinesPath, envelope(R"([{"id":9,"lineName":"美国"}])"));
        // Each reply replaces the whole list, and the empty data array that follows clears every
        // card.
        state->getServerList();
        QTRY_COMPARE(state->cards().size(), 1);
        QCOMPARE(card(*state, 0).value("name").toString(), QString("美国"));

        m_server.setJson(kLinesPath, envelope("[]"));
        state->getServerList();
        QTRY_COMPARE(state->cards().size(), 0);
    }

    void unusableRepliesKeepTheCards_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        // Replies the panel must ignore: a non-200 code, a code given as text, an error with no
        // data, data that is an object rather than a list, and a plain HTTP error.
        QTest::newRow("status code 201") << envelope("[]", 201) << 200;
        QTest::newRow("status code as text") << QByteArray(R"({"statusCode":"200","data":[]})") << 200;
        QTest::newRow("server error") << QByteArray(R"({"statusCode":500,"statusText":"坏了"})") << 200;
        QTest::newRow("data not a list") << envelope(R"({"id":1})") << 200;
        QTest::newRow("HTTP 503") << QByteArray("busy") << 503;
    }

    void unusableRepliesKeepTheCards() {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        auto state = loadedPanel(3);
        QVERIFY(state);
        m_server.setJson(kLinesPath, body, httpStatus);
        const qsizetype before = m_server.requestsTo(kLinesPath).size();
        state->getServerList();
        QTRY_COMPARE(m_server.requestsTo(kLinesPath).size(), before + 1);
        // The request was seen but its reply is handled later; 100 ms lets it arrive before
        // checking that the old cards remain.
        QTest::qWait(100);
        QCOMPARE(state->cards().size(), 3);
    }

    void replyAfterThePanelIsGoneIsDropped() {
        ScriptedServer::Reply slow;
        slow.body = envelope(kThreeLines);
        slow.delayMs = 100;
        m_server.setReply(kLinesPath, slow);
        // The panel is destroyed while its delayed request is in flight, and the wait lets that
        // reply arrive with no panel left to take it.
        auto state = std::make_unique<RecentConnectionState>();
        state.reset();
        QTest::qWait(300);
    }
};

// Runs with a core application and its event loop only, since no window is needed.
QTEST_GUILESS_MAIN(RecentConnectionStateTest)
#include "recent_connection_state_test.moc"
