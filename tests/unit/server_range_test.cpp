/*
 * Starts the built account server program as a child process over a temporary data folder, then
 * fetches each listed path twice over HTTP: once plain and once with a Range header. The ranged
 * answer must have the same status and body as the plain one and carry no Content-Range header.
 * Rows cover a single span, an open end, a suffix span, two spans, an error answer and a picture.
 * The whole case is skipped when the server program is not an executable file.
 */
#include "support/account_server_process.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Upper bound in milliseconds for one request to finish; a fetch that runs past it returns a
// default Answer with status 0.
constexpr int kWaitMs = 15000;

// What one fetch saw. The status stays 0 when the reply did not finish in time.
struct Answer {
    int status = 0;
    QByteArray contentRange;
    QByteArray body;
};
} // namespace

// The reference account server sends every answer whole. Found by fuzzing: a Range header used to
// cut the body of an answer to its span while the status stayed 200, so a client read a slice of
// JSON as the envelope.
class ServerRangeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    std::unique_ptr<AccountServerProcess> m_server;
    QNetworkAccessManager m_network;

    // A non-empty environment variable wins over the path next to the test binary.
    static QString serverProgram() {
        const QString overridden = qEnvironmentVariable("NIMBREL_ACCOUNT_SERVER");
        if (!overridden.isEmpty())
            return overridden;
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../server/nimbrel-account-server");
    }

    // An empty range sends no Range header, which is how rangeIsIgnored gets the plain answer. The
    // reply is only scheduled for deletion, so it can still be read before control returns to the
    // event loop.
    Answer fetch(const QString& path, const QByteArray& range) {
        QNetworkRequest request(QUrl(m_server->baseUrl() + path));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply* reply = m_network.get(request);
        const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs);
        reply->deleteLater();
        if (!finished)
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->rawHeader("Content-Range"), reply->readAll()};
    }

private slots:
    void initTestCase() {
        if (!QFileInfo(serverProgram()).isExecutable())
            QSKIP("the reference account server is not built here");
        QVERIFY(m_data.isValid());
        m_server = std::make_unique<AccountServerProcess>(serverProgram(), m_data.path());
        // If the server fails to start, its console output becomes the failure message.
        QVERIFY2(m_server->serve(), qPrintable(m_server->console()));
    }

    void cleanupTestCase() { m_server.reset(); }

    void rangeIsIgnored_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("range");

        QTest::newRow("envelope, first bytes") << "/ssr/app/version" << QByteArray("bytes=0-1");
        QTest::newRow("envelope, open end") << "/ssr/windows/version" << QByteArray("bytes=5-");
        QTest::newRow("envelope, last bytes") << "/ssr/app/version" << QByteArray("bytes=-3");
        QTest::newRow("envelope, two spans") << "/ssr/app/version" << QByteArray("bytes=0-1,3-4");
        QTest::newRow("error envelope") << "/ssr/no/such/request" << QByteArray("bytes=0-1");
        QTest::newRow("picture") << "/ssr/images/sites/github.png" << QByteArray("bytes=0-9");
    }

    void rangeIsIgnored() {
        QFETCH(QString, path);
        QFETCH(QByteArray, range);

        const Answer whole = fetch(path, {});
        const Answer ranged = fetch(path, range);

        // A zero status means the plain fetch timed out. Without this check, two timed-out fetches
        // would compare equal and pass.
        QVERIFY(whole.status != 0);
        QCOMPARE(ranged.status, whole.status);
        QCOMPARE(ranged.contentRange, QByteArray());
        QCOMPARE(ranged.body, whole.body);
    }
};

QTEST_GUILESS_MAIN(ServerRangeTest)
#include "server_range_test.moc"
