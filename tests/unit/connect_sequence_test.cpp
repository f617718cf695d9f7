// test-needs: port10809
#include "backend/preference_keys.h"
#include "connection/core_process.h"
#include "home/home_page_state.h"
#include "line_user_id.h"
#include "shell/app_services.h"
#include "shell/toast.h"
#include "support/log_capture.h"
#include "support/standing_core.h"
#include "support/toast_recorder.h"
#include "unit/home_test_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {
// The credential request path for line "7": the stored line id is appended to ".../v2rayWinInfo/",
// as anEmptyStoredLineStillAsks shows when an empty id leaves only the trailing slash. Tests count
// requests to this path to tell whether a press reached the server.
const QByteArray kInfoPath = "/ssr/ssr-line/v2rayWinInfo/7";
// The plain user id. Replies carry it only in scrambled form; the written configuration must
// contain it, and the log must never contain it.
const QString kUserId = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
// The template holds "tmpUserId" twice, so the expected file in aGoodReplyConnectsInTheGivenOrder
// shows that only the first one, under outbounds, is replaced and the "note" member keeps its
// text.
const QString kTemplate =
    QStringLiteral(R"({"outbounds":[{"users":[{"id":"tmpUserId"}]}],"note":"tmpUserId"})");
// The exact bytes that overwrite the live configuration after the core start. Tests wait for this
// content as the sign that a connect sequence has run to its end.
const QByteArray kPlaceholder = R"({"ip":"127.0.0.1","port":"8080","type":"m2vq7zkp5=8xw1t"})";

// Replies are built with this form of the id, and aGoodReplyConnectsInTheGivenOrder expects the
// plain kUserId in the file, so the client has to restore the id before writing it.
QString scrambled(const QString& userId) {
    return QString::fromStdString(nimbrel::scrambleUserId(userId.toStdString()));
}

// With the default argument the reply's "data" is kTemplate. Passing QJsonValue::Undefined leaves
// the "data" member out entirely. Any other value, including an object, an array or null, is
// inserted as given.
QJsonObject credentials(const QJsonValue& configTemplate = kTemplate) {
    QJsonObject data{
        {"ip", "203.0.113.5"}, {"port", "443"}, {"userId", scrambled(kUserId)}, {"type", "vmess"}};
    if (!configTemplate.isUndefined())
        data.insert("data", configTemplate);
    return data;
}
} // namespace

// Drives HomePageState's power button against the fixture's scripted server, proxy recorder and
// core script. It checks what each reply does to the page flag, the connection,
// connect/config.json, the proxy calls, the core and the log.
class ConnectSequenceTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test function: setUpOnce runs once before the first test, and setUp runs
    // before each one.
    HomeTestFixture m_fixture;
    // Rebuilt in init and destroyed in cleanup, so each test presses on a fresh page.
    // aReplyAfterThePageIsGoneIsDropped destroys it early on purpose.
    std::unique_ptr<HomePageState> m_state;

    void makeState() { m_state = std::make_unique<HomePageState>(); }

    [[nodiscard]] bool connectionIsOn() { return m_fixture.connection().isOn(); }

    // Core runs of the connection that started and are not over.
    [[nodiscard]] int runningCores() {
        int running = 0;
        // Runs that have not started yet, or have already ended, are skipped, so only live cores
        // are counted.
        for (const CoreProcess* run : m_fixture.connection().findChildren<CoreProcess*>())
            running += run->hasStarted() && !run->isOver() ? 1 : 0;
        return running;
    }

    // Presses while disconnected and waits until the credential reply was handled.
    void pressAndWaitForReply(LogCapture& log) {
        // The count is taken before the press, so requests left over from earlier presses or tests
        // cannot satisfy the wait below.
        const qsizetype before = m_fixture.server().requestsTo(kInfoPath).size();
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requestsTo(kInfoPath).size(), before + 1);
        // Either the details log line or an error toast ends the wait. A reply that fails in
        // another way leaves this wait to time out.
        QTRY_VERIFY(log.contains(QStringLiteral("获取v2ray 详情信息")) ||
                    AppServices::toast().kind() == Toast::Kind::Error);
    }

    // Waits until the core was started, or failed to, and the placeholder has replaced the
    // configuration.
    void waitForCoreStart(LogCapture& log) {
        // Accepting the failure line as well lets coreRuns use this helper for rows whose core is
        // missing or cannot run.
        QTRY_VERIFY(log.contains(QStringLiteral("启动exe文件中====")) ||
                    log.contains(QStringLiteral("Error executing process: ")));
        // The placeholder arrives even when the core failed to start, so this wait also holds for
        // the failing rows.
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"), kPlaceholder);
    }

    // Needs a disconnected page and an envelope already set for kInfoPath, since
    // pressAndWaitForReply expects exactly one new request.
    void connectAndWaitForCore(LogCapture& log) {
        pressAndWaitForReply(log);
        waitForCoreStart(log);
    }

private slots:
    void initTestCase() { m_fixture.setUpOnce(); }

    void init() {
        m_fixture.setUp();
        makeState();
    }

    void cleanup() { m_state.reset(); }

    // With no stored line, a press only shows the hint. Once line "7" is stored, the next press
    // asks the server.
    void withoutAStoredLineOnlyTheHintAppears() {
        ToastRecorder toasts;
        LogCapture log;
        // Counted before the first press. If that press had sent a request, the count after the
        // second press would be requests + 2 and the wait below would fail.
        const qsizetype requests = m_fixture.server().requests().size();
        m_state->pressPowerButton();
        QCOMPARE(toasts.shown(), QStringList{"error:请先选择加速线路！"});
        // A later request would show up behind this marker one.
        PreferenceStore::write(preference_key::selectedLineId, "7");
        // An empty "data" object is handled as a reply but cannot connect, so the page stays off
        // and the proxy is never touched.
        m_fixture.setEnvelope(kInfoPath, QJsonObject{});
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requests().size(), requests + 1);
        QCOMPARE(m_fixture.server().requests().last().path, kInfoPath);
        QVERIFY(!m_state->isOn());
        QVERIFY(m_fixture.proxy().calls.isEmpty());
    }

    // An empty stored id is still sent: the request goes to the bare path, and the line-selection
    // message is logged.
    void anEmptyStoredLineStillAsks() {
        PreferenceStore::write(preference_key::selectedLineId, QString());
        m_fixture.setEnvelope("/ssr/ssr-line/v2rayWinInfo/", QJsonObject{});
        LogCapture log;
        const qsizetype before = m_fixture.server().requestsTo("/ssr/ssr-line/v2rayWinInfo/").size();
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requestsTo("/ssr/ssr-line/v2rayWinInfo/").size(), before + 1);
        QVERIFY(log.contains(QStringLiteral("选择加速线路>>>>")));
    }

    // Nothing may move: no flag, no file, no proxy change, no core.
    void badRepliesChangeNothing_data() {
        QTest::addColumn<QJsonValue>("data"); // the envelope's "data"
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("toast");

        // Each variant starts from a good reply and changes exactly one member, either giving it
        // the wrong JSON type or removing it.
        QJsonObject numberIp = credentials();
        numberIp.insert("ip", 203);
        QJsonObject numberPort = credentials();
        numberPort.insert("port", 443);
        QJsonObject numberUserId = credentials();
        numberUserId.insert("userId", 12345);
        QJsonObject boolType = credentials();
        boolType.insert("type", true);
        // The template must be a string. An object or an array in its place must be refused like
        // any other bad member.
        QJsonObject objectTemplate = credentials(QJsonObject{{"a", 1}});
        QJsonObject listTemplate = credentials(QJsonArray{"tmpUserId"});
        QJsonObject noUserId = credentials();
        noUserId.remove("userId");
        QJsonObject nullUserId = credentials();
        nullUserId.insert("userId", QJsonValue::Null);

        // A failing status with good data still shows an error toast. Its text is "error:"
        // followed by the envelope's statusText, "ok" (see badRepliesChangeNothing).
        QTest::newRow("server failure 500") << QJsonValue(credentials()) << 500 << "error:ok";
        // Rows with status 200 expect no toast after the loading one.
        QTest::newRow("ip is a number") << QJsonValue(numberIp) << 200 << "";
        QTest::newRow("port is a number") << QJsonValue(numberPort) << 200 << "";
        QTest::newRow("userId is a number") << QJsonValue(numberUserId) << 200 << "";
        QTest::newRow("type is a bool") << QJsonValue(boolType) << 200 << "";
        QTest::newRow("template is an object") << QJsonValue(objectTemplate) << 200 << "";
        QTest::newRow("template is a list") << QJsonValue(listTemplate) << 200 << "";
        QTest::newRow("no userId") << QJsonValue(noUserId) << 200 << "";
        QTest::newRow("userId null") << QJsonValue(nullUserId) << 200 << "";
        QTest::newRow("data is text") << QJsonValue("tmpUserId") << 200 << "";
        // A default QJsonValue is null, so the envelope carries "data": null.
        QTest::newRow("data null") << QJsonValue() << 200 << "";
    }

    void badRepliesChangeNothing() {
        QFETCH(QJsonValue, data);
        QFETCH(int, statusCode);
        QFETCH(QString, toast);
        // A core that would exit at once is installed, so any start attempt would leave its start
        // line in the log, which the last check forbids.
        m_fixture.installCore("exit 0");
        PreferenceStore::write(preference_key::selectedLineId, "7");
        QJsonObject envelope{{"statusCode", statusCode}, {"statusText", "ok"}, {"data", data}};
        m_fixture.server().setJson(kInfoPath, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
        ToastRecorder toasts;
        LogCapture log;
        // Counts every isOnChanged emission. Zero means the page flag never flipped, not even for
        // a moment.
        QSignalSpy isOnChanges(m_state.get(), &HomePageState::isOnChanged);

        pressAndWaitForReply(log);
        // The loading toast always comes first. A second toast is expected only for rows that name
        // one.
        QStringList expectedToasts{"loading:线路信息查询中..."};
        if (!toast.isEmpty())
            expectedToasts.append(toast);
        QCOMPARE(toasts.shown(), expectedToasts);
        // The toast stays on screen only when an error was shown; after the loading toast alone it
        // is hidden.
        QCOMPARE(AppServices::toast().isVisible(), !toast.isEmpty());

        QVERIFY(!connectionIsOn());
        QVERIFY(!m_state->isOn());
        QCOMPARE(isOnChanges.size(), 0);
        // No file at all: a refused reply must not write the configuration.
        QVERIFY(!QFile::exists(m_fixture.userPath("connect/config.json")));
        QVERIFY(m_fixture.proxy().calls.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("启动exe文件中")));
    }

    // Checks the order of effects in a good connect: the flag first, then the file and proxy while
    // the reply is handled, then the delayed core start and the placeholder.
    void aGoodReplyConnectsInTheGivenOrder() {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        m_fixture.setEnvelope(kInfoPath, credentials());
        LogCapture log;
        // What had already happened when isOn changed: the flag, but not yet the file, proxy or core.
        struct Moment {
            bool connectionOn;
            qsizetype proxyCalls;
            bool fileExists;
            bool coreStarted;
        };
        std::optional<Moment> atIsOn;
        // The lambda snapshots the other effects at the moment isOnChanged fires. It captures
        // atIsOn and log by reference, and both outlive the connection made here only for the
        // length of this test.
        connect(m_state.get(), &HomePageState::isOnChanged, this, [&] {
            atIsOn = Moment{connectionIsOn(), m_fixture.proxy().calls.size(),
                            QFile::exists(m_fixture.userPath("connect/config.json")),
                            log.contains(QStringLiteral("启动exe文件中===="))};
        });

        pressAndWaitForReply(log);
        QVERIFY(atIsOn);
        QVERIFY(atIsOn->connectionOn);
        QCOMPARE(atIsOn->proxyCalls, 0);
        QVERIFY(!atIsOn->fileExists);
        QVERIFY(!atIsOn->coreStarted);
        QVERIFY(m_state->isOn());
        QVERIFY(connectionIsOn());

        // Right after the reply: the live configuration with the restored id and the proxy asked for.
        QCOMPARE(QString::fromUtf8(m_fixture.readUserFile("connect/config.json")),
                 QString(kTemplate).replace(kTemplate.indexOf("tmpUserId"), 9, kUserId));
        // The proxy is set exactly once, to the local port named in the file's test-needs line,
        // before the core starts.
        QCOMPARE(m_fixture.proxy().calls, QStringList{"set 127.0.0.1:10809"});
        // The core starts after its delay, never within the reply's handling.
        const QString waiting =
            QStringLiteral("启动exe文件中111====================================================>>>>");
        // The start line differs from the waiting line only by the "111" marker. The test requires
        // the waiting line to come first.
        const QString started =
            QStringLiteral("启动exe文件中====================================================>>>>");
        QTRY_VERIFY(log.lines().contains(started));
        QVERIFY(log.lines().indexOf(waiting) < log.lines().indexOf(started));
        // The placeholder overwrites the live configuration only after the start line has
        // appeared.
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"), kPlaceholder);
        // A core that keeps running keeps the page connected.
        QVERIFY(m_state->isOn());
        QVERIFY(connectionIsOn());
        // Still one proxy call: starting the core does not set the proxy again.
        QCOMPARE(m_fixture.proxy().calls, QStringList{"set 127.0.0.1:10809"});

        // Secrets stay out of the log.
        QVERIFY(!log.contains(kUserId));
        // The scrambled form must stay out of the log as well as the plain id.
        QVERIFY(!log.contains(scrambled(kUserId)));
        // "outbounds" comes only from the template, so this checks that no configuration content
        // is logged.
        QVERIFY(!log.contains(QStringLiteral("outbounds")));
    }

    // A reply with no template and a null ip still connects: the proxy is set and the core starts,
    // but nothing is written. A numeric ip, by contrast, is refused in badRepliesChangeNothing.
    void aReplyWithoutTemplateConnectsWithoutWriting() {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        QJsonObject data = credentials(QJsonValue::Undefined);
        data.insert("ip", QJsonValue::Null);
        m_fixture.setEnvelope(kInfoPath, data);
        LogCapture log;
        pressAndWaitForReply(log);
        QVERIFY(m_state->isOn());
        QVERIFY(!log.contains(QStringLiteral("写入路径")));
        QCOMPARE(m_fixture.proxy().calls, QStringList{"set 127.0.0.1:10809"});
        waitForCoreStart(log);
    }

    void disconnectingFlipsBothFlagsAtOnce() {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        m_fixture.setEnvelope(kInfoPath, credentials());
        LogCapture log;
        connectAndWaitForCore(log);
        const QByteArray fileBefore = m_fixture.readUserFile("connect/config.json");
        ToastRecorder toasts;
        // Stays empty if isOnChanged never fires. Comparing it with optional(false) checks both
        // that the signal fired and that the connection was already off when it did.
        std::optional<bool> connectionOnAtIsOn;
        connect(m_state.get(), &HomePageState::isOnChanged, this,
                [&] { connectionOnAtIsOn = connectionIsOn(); });
        // Cleared so that only the disconnect's own log lines are checked.
        log.clear();

        // Every check after this press runs without QTRY, so the disconnect's toast, log line,
        // proxy clear and flag must all happen within the press itself.
        m_state->pressPowerButton();
        QCOMPARE(toasts.shown(), QStringList{"info:关闭中..."});
        QVERIFY(log.lines().contains(QStringLiteral("关闭中...")));
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "clear"}));
        QCOMPARE(connectionOnAtIsOn, std::optional<bool>(false));
        QVERIFY(!m_state->isOn());
        // Disconnecting leaves the file exactly as the placeholder left it.
        QCOMPARE(m_fixture.readUserFile("connect/config.json"), fileBefore);

        // The next press connects again.
        const qsizetype before = m_fixture.server().requestsTo(kInfoPath).size();
        // Pressing again from off starts a full connect with a new request.
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requestsTo(kInfoPath).size(), before + 1);
        QTRY_VERIFY(m_state->isOn());
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"), kPlaceholder);
    }

    // A core that ends on its own, or never starts, is logged and disconnects the page with a
    // message: the proxy would otherwise point at nothing.
    void coreRuns_data() {
        QTest::addColumn<QByteArray>("script"); // empty: no core at all
        QTest::addColumn<QString>("expectedLog");
        QTest::addColumn<QString>("absentLog");
        // When false, the installed core loses its execute bit before the press.
        QTest::addColumn<bool>("executable");

        // No installCore call here, so there is nothing to start. Only the execution error may
        // appear, never an exit line.
        QTest::newRow("missing core") << QByteArray() << "Error executing process: "
                                      << "===============》》》Process exited" << true;
        QTest::newRow("exits at once")
            << QByteArray("exit 3") << "===============》》》Process exited with code 3"
            << "Error executing process" << true;
        // The script signals its own shell after it has started. Only the prefix of the exit line
        // is checked, because the code reported for a signal is not fixed here.
        QTest::newRow("crashes after start")
            << QByteArray("sleep 0.2\nkill -SEGV $$") << "===============》》》Process exited with code "
            << "Error executing process" << true;
        QTest::newRow("not executable") << QByteArray("exit 0") << "Error executing process: "
                                        << "===============》》》Process exited" << false;
        // Three million bytes go to each stream, in either order. The expected exit code can only
        // be logged if both streams are read while the core runs, since otherwise a full pipe
        // would block the script.
        QTest::newRow("much output, standard output first")
            << QByteArray("head -c 3000000 /dev/zero | tr '\\0' a\nhead -c 3000000 /dev/zero | tr '\\0' b "
                          ">&2\nexit 4")
            << "===============》》》Process exited with code 4"
            << "Error executing process" << true;
        QTest::newRow("much output, standard error first")
            << QByteArray("head -c 3000000 /dev/zero | tr '\\0' b >&2\nhead -c 3000000 /dev/zero | tr '\\0' "
                          "a\nexit 5")
            << "===============》》》Process exited with code 5"
            << "Error executing process" << true;
        QTest::newRow("UTF-8 text is fine") << QByteArray("printf '线路已启动\\n'\nexit 0")
                                            << "===============》》》Process exited with code 0"
                                            << "Error executing process" << true;
        // Invalid bytes in standard output make the run count as an execution error instead of a
        // normal exit.
        QTest::newRow("malformed UTF-8")
            << QByteArray("printf 'ok \\377\\376 bad\\n'\nhead -c 200000 /dev/zero\nexit 0")
            << "Error executing process: standard output is not valid UTF-8"
            << "===============》》》Process exited" << true;
    }

    // Each row must end with the page off, the loss toast last, and the proxy set and then
    // cleared.
    void coreRuns() {
        QFETCH(QByteArray, script);
        QFETCH(QString, expectedLog);
        QFETCH(QString, absentLog);
        QFETCH(bool, executable);
        // An empty script leaves no core installed.
        if (!script.isEmpty())
            m_fixture.installCore(script);
        // Owner read and write only, with no execute bit, so starting the core fails.
        if (!executable)
            QVERIFY(QFile::setPermissions(m_fixture.basePath("connect/ray"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        PreferenceStore::write(preference_key::selectedLineId, "7");
        m_fixture.setEnvelope(kInfoPath, credentials());
        LogCapture log;
        ToastRecorder toasts;
        connectAndWaitForCore(log);
        QTRY_VERIFY(log.contains(expectedLog));
        QVERIFY(!log.contains(absentLog));
        QTRY_VERIFY(!m_state->isOn());
        QVERIFY(!connectionIsOn());
        QCOMPARE(toasts.shown().last(), QString("error:加速服务已停止，连接已断开"));
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "clear"}));
    }

    // Ending the core on purpose is no loss: the disconnect ends it, the reconnect starts a new one.
    void aCoreEndedOnPurposeLeavesThePageAlone() {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        m_fixture.setEnvelope(kInfoPath, credentials());
        LogCapture log;
        ToastRecorder toasts;
        connectAndWaitForCore(log);
        // The flag drops at once on this press, while the core's termination is logged later.
        m_state->pressPowerButton();
        QVERIFY(!m_state->isOn());
        QTRY_VERIFY(log.contains(QStringLiteral("Process terminated with result: 0")));
        // Waits for the connection to be fully off before reconnecting, so that the second cycle
        // starts clean.
        QTRY_COMPARE(m_fixture.connection().state(), Connection::State::Off);

        // Cleared so that the second cycle's waits cannot match lines from the first.
        log.clear();
        pressAndWaitForReply(log);
        waitForCoreStart(log);
        QVERIFY(m_state->isOn());
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.connection().state(), Connection::State::Off);
        // Neither cycle may produce an error toast, because an intended end is not a loss.
        QCOMPARE(toasts.shown().filter("error:"), QStringList());
        QCOMPARE(m_fixture.proxy().calls,
                 (QStringList{"set 127.0.0.1:10809", "clear", "set 127.0.0.1:10809", "clear"}));
        QVERIFY(!log.contains(QStringLiteral("The core ended on its own")));
    }

    // Each press while off runs its own road; the later connect ends the earlier one's core, so
    // one core runs in the end.
    void eachPressWhileOffRunsItsOwnRoadAndOneCoreRemains() {
        m_fixture.installStandingCore();
        PreferenceStore::write(preference_key::selectedLineId, "7");
        // The 200 ms reply delay lets the second press happen while the page is still off, so both
        // presses send their own request.
        ScriptedServer::Reply slow;
        slow.delayMs = 200;
        slow.body =
            QJsonDocument(QJsonObject{{"statusCode", 200}, {"statusText", "ok"}, {"data", credentials()}})
                .toJson(QJsonDocument::Compact);
        m_fixture.server().setReply(kInfoPath, slow);
        LogCapture log;
        const qsizetype before = m_fixture.server().requestsTo(kInfoPath).size();
        m_state->pressPowerButton();
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requestsTo(kInfoPath).size(), before + 2);
        QTRY_COMPARE(m_fixture.connection().state(), Connection::State::On);
        QTRY_COMPARE(m_fixture.readUserFile("connect/config.json"), kPlaceholder);
        // Two connects finished, yet only one core is still live.
        QCOMPARE(runningCores(), 1);
        // Each connect sets the proxy once, and ending the earlier core clears nothing.
        QCOMPARE(m_fixture.proxy().calls, (QStringList{"set 127.0.0.1:10809", "set 127.0.0.1:10809"}));
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.connection().state(), Connection::State::Off);
        QCOMPARE(runningCores(), 0);
    }

    void aReplyAfterThePageIsGoneIsDropped() {
        // A core that exits at once; it must never be started here in any case.
        m_fixture.installCore("exit 0");
        PreferenceStore::write(preference_key::selectedLineId, "7");
        ScriptedServer::Reply slow;
        slow.delayMs = 200;
        slow.body =
            QJsonDocument(QJsonObject{{"statusCode", 200}, {"statusText", "ok"}, {"data", credentials()}})
                .toJson(QJsonDocument::Compact);
        m_fixture.server().setReply(kInfoPath, slow);
        LogCapture log;
        const qsizetype before = m_fixture.server().requestsTo(kInfoPath).size();
        m_state->pressPowerButton();
        QTRY_COMPARE(m_fixture.server().requestsTo(kInfoPath).size(), before + 1);
        // The page is destroyed after its request has been sent but before the delayed reply
        // arrives.
        m_state.reset();
        // Long enough for the delayed reply to have come and gone.
        QTest::qWait(600);
        QVERIFY(!connectionIsOn());
        QVERIFY(m_fixture.proxy().calls.isEmpty());
        // The dropped reply never reaches the details log line, so it is never handled.
        QVERIFY(!log.contains(QStringLiteral("获取v2ray 详情信息")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ConnectSequenceTest)
#include "connect_sequence_test.moc"
