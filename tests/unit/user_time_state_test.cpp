/*
 * Points the shared account server at a local ScriptedServer and drives UserTimeState through it.
 * Pure cases pin the loading text, the due-date line cut to its first 11 characters, and the
 * colour sets for connected and not connected. Network cases script the dueDate answer and check
 * which reply ends up in timeText. They also check that a failed reply keeps the loading text and
 * that a reply arriving after the state is destroyed is never logged.
 */
#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "panels/user_time_state.h"
#include "shell/app_services.h"
#include "shell/constants.h"
#include "shell/navigator.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QByteArray kDuePath = "/ssr/ssr-user/dueDate";

// Wraps raw JSON as the data of a status-200 envelope. For example, dueReply("null") gives an
// envelope whose data is null.
QByteArray dueReply(const QByteArray& dataJson) {
    return R"({"statusCode":200,"statusText":"ok","data":)" + dataJson + "}";
}
} // namespace

// The due date text, its 11-character line and the panel's colours.
class UserTimeStateTest : public QObject {
    Q_OBJECT

private:
    ScriptedServer m_server;

private slots:
    void initTestCase() {
        QVERIFY(m_server.listen());
        // The HTTP manager must follow this base URL, or the requests miss the scripted server.
        AppServices::accountServer().baseUrl = m_server.baseUrl() + "/ssr";
        QCOMPARE(AppServices::http().baseUrl(), AppServices::accountServer().baseUrl);
    }

    // Resets shared UI state, including the navigator stack that rechargeOpensPay compares.
    void init() { AppServices::resetUi(); }

    void loadingText() {
        UserTimeState state;
        QCOMPARE(state.timeText(), QString("获取中............."));
        // 16 characters: a three-character prefix and thirteen dots. The line keeps the first 11
        // (the prefix and eight dots), then adds a space and the suffix.
        QCOMPARE(state.timeText().size(), 16);
        QCOMPARE(state.dueDateLine(), QString("获取中........ 到期"));
    }

    void dueDateLine_data() {
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("line");
        // Example: the first 11 characters are "2025-01-31 " with its trailing space, and the
        // added space makes two spaces before the suffix.
        QTest::newRow("date and time") << "2025-01-31 23:59:59"
                                       << "2025-01-31  到期";
        QTest::newRow("exactly 11") << "abcdefghijk"
                                    << "abcdefghijk 到期";
        QTest::newRow("12") << "abcdefghijkl"
                            << "abcdefghijk 到期";
        QTest::newRow("10") << "2025-01-31"
                            << "2025-01-31 到期";
        // Texts of 11 characters or fewer, even "null" or an empty one, are kept whole.
        QTest::newRow("absent value") << "null"
                                      << "null 到期";
        QTest::newRow("empty") << ""
                               << " 到期";
    }
    void dueDateLine() {
        QFETCH(QString, timeText);
        QTEST(UserTimeState::dueDateLineFor(timeText), "line");
    }

    void colours_data() {
        QTest::addColumn<bool>("isOn");
        QTest::addColumn<QColor>("heading");
        QTest::addColumn<QColor>("card");
        QTest::addColumn<int>("elevation");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("track");
        // Connected uses a white card raised to elevation 3 with black text and track. Not
        // connected uses the dark surface, no elevation, and white text and track. The fill colour
        // is the same in both.
        QTest::newRow("connected") << true << kGrayColor() << QColor(Qt::white) << 3 << QColor(Qt::black)
                                   << QColor(Qt::black);
        QTest::newRow("not connected") << false << QColor::fromRgba(0xFFBDBDBD) << kDarkSurfaceColor() << 0
                                       << QColor(Qt::white) << QColor(Qt::white);
    }
    void colours() {
        QFETCH(bool, isOn);
        UserTimeState state;
        state.setIsOn(isOn);
        QTEST(state.headingColor(), "heading");
        QTEST(state.cardColor(), "card");
        QTEST(state.cardElevation(), "elevation");
        QTEST(state.textColor(), "text");
        QTEST(state.trackColor(), "track");
        QCOMPARE(state.fillColor(), QColor::fromRgba(0xFFFDD835));
    }

    void replyReplacesTheText_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("date text") << QByteArray(R"("2025-01-31 23:59:59")") << "2025-01-31 23:59:59";
        // Numbers and null in data become their plain text; for example, 20250131 becomes
        // "20250131".
        QTest::newRow("number") << QByteArray("20250131") << "20250131";
        QTest::newRow("null") << QByteArray("null") << "null";
    }
    void replyReplacesTheText() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        m_server.setJson(kDuePath, dueReply(data));
        LogCapture log;
        UserTimeState state;
        state.getTime();
        QTRY_COMPARE(state.timeText(), text);
        // Each reply is logged with the text it set.
        QVERIFY(log.lines().contains("haveTime>>>>>>>>>>" + text));
    }

    // The first request is answered 200 ms late and the second at once. timeText therefore goes to
    // "second" and then to "first", so an older reply still overwrites a newer one.
    void theLastReplyToArriveWins() {
        ScriptedServer::Reply slow;
        slow.body = dueReply(R"("first")");
        slow.delayMs = 200;
        m_server.setReply(kDuePath, slow);
        UserTimeState state;
        const qsizetype before = m_server.requestsTo(kDuePath).size();
        state.getTime();
        // Waiting until the first request has arrived before rescripting ensures that request gets
        // the slow reply.
        QTRY_COMPARE(m_server.requestsTo(kDuePath).size(), before + 1);
        m_server.setJson(kDuePath, dueReply(R"("second")"));
        state.getTime();
        QTRY_COMPARE(state.timeText(), QString("second"));
        QTRY_COMPARE(state.timeText(), QString("first"));
        QCOMPARE(m_server.requestsTo(kDuePath).size(), before + 2);
    }

    void failureKeepsTheText() {
        // HTTP 500 with an empty object as the body.
        m_server.setJson(kDuePath, "{}", 500);
        UserTimeState state;
        const qsizetype before = m_server.requestsTo(kDuePath).size();
        state.getTime();
        QTRY_COMPARE(m_server.requestsTo(kDuePath).size(), before + 1);
        // The short wait gives a wrong update time to appear before the text is checked.
        QTest::qWait(100);
        QCOMPARE(state.timeText(), UserTimeState::kLoadingText);
    }

    void connectionChangesOnlyTheColours() {
        m_server.setJson(kDuePath, dueReply(R"("2030-12-31 00:00:00")"));
        UserTimeState state;
        state.getTime();
        QTRY_COMPARE(state.timeText(), QString("2030-12-31 00:00:00"));
        QSignalSpy text(&state, &UserTimeState::timeTextChanged);
        state.setIsOn(true);
        state.setIsOn(false);
        // Changing the connection state changes only colours; timeTextChanged must not fire.
        QCOMPARE(text.count(), 0);
        QCOMPARE(state.dueDateLine(), QString("2030-12-31  到期"));
    }

    void aReplyAfterThePanelLeftIsDropped() {
        ScriptedServer::Reply slow;
        slow.body = dueReply(R"("late")");
        slow.delayMs = 100;
        m_server.setReply(kDuePath, slow);
        LogCapture log;
        auto state = std::make_unique<UserTimeState>();
        state->getTime();
        // The state is destroyed before the 100 ms delayed reply, and the 300 ms wait covers the
        // reply's arrival.
        state.reset();
        QTest::qWait(300);
        QVERIFY(!log.contains("haveTime"));
    }

    void rechargeOpensPay() {
        UserTimeState state;
        state.openRecharge();
        // Recharge pushes /pay on top of the root route.
        QCOMPARE(AppServices::navigator().stack(), (QStringList{"/", "/pay"}));
    }
};

QTEST_MAIN(UserTimeStateTest)
#include "user_time_state_test.moc"
