/*
 * Tests how the account server is found. Candidate servers are probed in list order until one
 * answers GET /ssr/app/version with status 200, and that candidate's address plus /ssr becomes the
 * base URL. Each Candidate builds a local endpoint that answers with a status, refuses, or hangs.
 * useCandidates puts their URLs into the shared account-server settings. init resets the found
 * flag, the default URL and the short timeouts before every test. runPing drives one probe run and
 * waits for its completion callback, while toast and log recorders capture what the run reports.
 */
#include "backend/account_server.h"
#include "backend/server_discovery.h"
#include "shell/app_services.h"
#include "support/hanging_listener.h"
#include "support/log_capture.h"
#include "support/scripted_server.h"
#include "support/toast_recorder.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

// One candidate's behaviour: "200", "204", "404", "500", "refused", "hang-connect", "hang-receive".
class Candidate {
public:
    // The behaviour picks the endpoint. hang-connect uses a HangingListener's address. refused
    // takes a free port from a listener that is destroyed when this block ends, so nothing is
    // listening there by the time it is probed. Every other behaviour gets a ScriptedServer whose
    // reply either hangs or carries the behaviour as its HTTP status, so "404" gives 404.
    explicit Candidate(const QString& behaviour) : m_behaviour(behaviour) {
        if (behaviour == QLatin1String("hang-connect")) {
            m_hanging = std::make_unique<HangingListener>();
            m_url = m_hanging->baseUrl();
        } else if (behaviour == QLatin1String("refused")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            m_url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        } else {
            m_server = std::make_unique<ScriptedServer>();
            QVERIFY(m_server->listen());
            ScriptedServer::Reply reply;
            if (behaviour == QLatin1String("hang-receive"))
                reply.hang = true;
            else
                reply.status = behaviour.toInt();
            // The body is the same for every status, so only the status code decides success: 204
            // with this body still fails.
            reply.body = R"({"statusCode":200,"statusText":"ok","data":{}})";
            m_server->setReply("/ssr/app/version", reply);
            m_url = m_server->baseUrl();
        }
    }

    [[nodiscard]] QString url() const { return m_url; }
    // -1 for candidates without a ScriptedServer, so the "<= 0" checks count them as never
    // contacted.
    [[nodiscard]] qsizetype requestCount() const { return m_server ? m_server->requests().size() : -1; }
    [[nodiscard]] ScriptedServer* server() const { return m_server.get(); }

private:
    QString m_behaviour;
    QString m_url;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<HangingListener> m_hanging;
};

class DiscoveryTest : public QObject {
    Q_OBJECT

private:
    // Owns the endpoints of the current test. Clearing it in useCandidates shuts down the previous
    // test's servers.
    std::vector<std::unique_ptr<Candidate>> m_candidates;

    void useCandidates(const QStringList& behaviours) {
        m_candidates.clear();
        QStringList urls;
        for (const QString& behaviour : behaviours) {
            m_candidates.push_back(std::make_unique<Candidate>(behaviour));
            urls.append(m_candidates.back()->url());
        }
        // The list lives in the process-wide account-server settings and stays there until the
        // next test replaces it.
        AppServices::accountServer().candidates = urls;
    }

    // The context outlives the whole wait, so it never cuts the run short. Returns false if the
    // completion callback has not run within 20 s.
    static bool runPing() {
        bool done = false;
        QObject context;
        discovery::probeCandidates(&context, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 20000);
    }

private slots:
    // The 300 ms limits keep hanging candidates from dragging each run out. found must be reset,
    // because a run that starts with it true stops after the first toast without probing.
    void init() {
        AppServices::accountServer().found = false;
        AppServices::accountServer().probeLimits.connectTimeoutMs = 300;
        AppServices::accountServer().probeLimits.receiveTimeoutMs = 300;
        AppServices::accountServer().baseUrl = QStringLiteral("http://default.invalid/ssr");
    }

    void probesInOrder_data() {
        QTest::addColumn<QStringList>("behaviours");
        QTest::addColumn<int>("toasts");
        // The index of the candidate whose URL must become the base. -1 means none, in which case
        // the default URL must stay.
        QTest::addColumn<int>("chosen"); // -1: none
        QTest::addColumn<QString>("expectedLog");

        QTest::newRow("first answers")
            << QStringList{"200", "200", "200", "200", "200"} << 2 << 0 << QString("默认请求路径");
        QTest::newRow("two time out, third answers")
            << QStringList{"hang-connect", "hang-receive", "200", "200", "200"} << 4 << 2
            << QString("Exception on connecting to ");
        QTest::newRow("only the fifth answers") << QStringList{"refused", "404", "500", "hang-receive", "200"}
                                                << 5 << 4 << QString("默认请求路径");
        QTest::newRow("204 is a failure")
            << QStringList{"204", "200", "200", "200", "200"} << 3 << 1 << QString(" with status code: 204");
        QTest::newRow("404 is an exception") << QStringList{"404", "200", "200", "200", "200"} << 3 << 1
                                             << QString("Exception on connecting to ");
        QTest::newRow("nothing answers") << QStringList{"refused", "404", "500", "204", "hang-connect"} << 5
                                         << -1 << QString("Failed to connect to ");
    }

    void probesInOrder() {
        QFETCH(QStringList, behaviours);
        QFETCH(int, toasts);
        QFETCH(int, chosen);
        QFETCH(QString, expectedLog);
        useCandidates(behaviours);
        ToastRecorder recorder;
        LogCapture log;

        QVERIFY(runPing());

        QStringList expectedToasts;
        for (int i = 1; i <= toasts; ++i)
            expectedToasts.append(QStringLiteral("success:连接地址%1").arg(i));
        QCOMPARE(recorder.shown(), expectedToasts);
        QCOMPARE(AppServices::accountServer().found, chosen >= 0);
        if (chosen >= 0) {
            QCOMPARE(AppServices::accountServer().baseUrl, m_candidates[size_t(chosen)]->url() + "/ssr");
            // Every candidate after the chosen one must show no request, so the run stops at the
            // first success.
            for (size_t i = size_t(chosen) + 1; i < m_candidates.size(); ++i)
                QVERIFY2(m_candidates[i]->requestCount() <= 0, "a later candidate was contacted");
        } else {
            QCOMPARE(AppServices::accountServer().baseUrl, QString("http://default.invalid/ssr"));
        }
        QVERIFY2(log.contains(expectedLog), qPrintable(log.lines().join('\n')));
        // Whatever the outcome, the first log line is the run's opening line.
        QCOMPARE(log.lines().first(),
                 QString("执行pingHm==================================================>"));
    }

    // A 204 is logged with its status and a 404 with an exception text. Both lines name the
    // candidate's URL.
    void failureLinesNameTheCandidate() {
        useCandidates({"204", "404", "refused", "refused", "refused"});
        LogCapture log;
        QVERIFY(runPing());
        QVERIFY(log.contains("Failed to connect to " + m_candidates[0]->url() + " with status code: 204"));
        QVERIFY(log.contains("Exception on connecting to " + m_candidates[1]->url() + ": "));
    }

    void probeCarriesNoClientHeaders() {
        useCandidates({"200", "200", "200", "200", "200"});
        QVERIFY(runPing());
        // Only candidate 0 is checked, since the run stops there after its 200.
        const auto requests = m_candidates[0]->server()->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].path, QByteArray("/ssr/app/version"));
        for (const char* header : {"token", "version", "client", "os"})
            QVERIFY2(!requests[0].headers.contains(header), header);
    }

    // A run without success leaves found false, so the second run probes all five again: ten
    // toasts, and two requests to each server.
    void secondRunAfterFailureProbesAllAgain() {
        useCandidates({"404", "404", "404", "404", "404"});
        ToastRecorder recorder;
        QVERIFY(runPing());
        QVERIFY(runPing());
        QCOMPARE(recorder.shown().size(), 10);
        for (const auto& candidate : m_candidates)
            QCOMPARE(candidate->requestCount(), 2);
    }

    // The loading screen closes while the first candidate is probed: the probe in flight ends, but
    // no later candidate is asked and no more toasts show.
    void goneContextEndsTheRun() {
        // hang-receive keeps candidate 0's request open until the 300 ms receive timeout. That
        // leaves time to destroy the context while the probe is still in flight.
        useCandidates({"hang-receive", "404", "404", "404", "404"});
        LogCapture log;
        ToastRecorder recorder;
        bool done = false;
        auto context = std::make_unique<QObject>();
        discovery::probeCandidates(context.get(), [&done] { done = true; });
        QTRY_COMPARE(m_candidates[0]->requestCount(), 1);
        // Destroying the context ends the run. The completion callback never fires, and nothing
        // follows the timed-out first probe.
        context.reset();
        // The next candidate's toast would follow this line at once, in the same call.
        QTRY_VERIFY(log.contains("Exception on connecting to " + m_candidates[0]->url() + ": "));
        QVERIFY(!done);
        QCOMPARE(recorder.shown(), QStringList{"success:连接地址1"});
        for (size_t i = 1; i < m_candidates.size(); ++i)
            QCOMPARE(m_candidates[i]->requestCount(), 0);
    }

    // found stays true from the first run, since init runs only before each test function. The
    // second run shows only the first toast and sends no request, so candidate 0's single request
    // comes from the first run.
    void runAfterSuccessStopsAtFirstToast() {
        useCandidates({"200", "200", "200", "200", "200"});
        QVERIFY(runPing());
        ToastRecorder recorder;
        QVERIFY(runPing());
        QCOMPARE(recorder.shown(), QStringList{"success:连接地址1"});
        QCOMPARE(m_candidates[0]->requestCount(), 1);
    }
};

QTEST_MAIN(DiscoveryTest)
#include "discovery_test.moc"
