#include "backend/http_manager.h"

#include <QTest>

Q_DECLARE_METATYPE(ReplyOutcome::Kind)

namespace {
// A JSON text whose content is the envelope, followed by raw NUL bytes.
const QByteArray kEnvelopeInTextThenNuls =
    QByteArray("\"{\\\"statusCode\\\":410,\\\"statusText\\\":\\\"x\\\"}\"") + QByteArray(3, '\0');
} // namespace

// What a reply body means for the request's callbacks. The cases that matter most are the bodies
// one JSON reader accepts and the other refuses: they must never pass as an envelope.
class ReplyOutcomeTest : public QObject {
    Q_OBJECT

private slots:
    void kinds_data() {
        using Kind = ReplyOutcome::Kind;
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ReplyOutcome::Kind>("kind");
        QTest::addColumn<QString>("statusText"); // of the envelope handed on

        QTest::newRow("200") << QByteArray(R"({"statusCode":200,"statusText":"ok","data":1})")
                             << Kind::Success << "ok";
        QTest::newRow("410") << QByteArray(R"({"statusCode":410,"statusText":"a"})") << Kind::AuthFailed
                             << "a";
        QTest::newRow("440") << QByteArray(R"({"statusCode":440,"statusText":"e"})") << Kind::LoginExpired
                             << "e";
        QTest::newRow("500") << QByteArray(R"({"statusCode":500,"statusText":"s"})") << Kind::ServerError
                             << "s";
        QTest::newRow("440 as text") << QByteArray(R"({"statusCode":"440","statusText":"t"})")
                                     << Kind::Success << "t";
        QTest::newRow("envelope in a JSON text")
            << QByteArray("\"{\\\"statusCode\\\":440,\\\"statusText\\\":\\\"i\\\"}\"") << Kind::LoginExpired
            << "i";
        QTest::newRow("null") << QByteArray("null") << Kind::Null << QString();
        QTest::newRow("array") << QByteArray("[1]") << Kind::Unusable << QString();
        QTest::newRow("malformed") << QByteArray(R"({"statusCode":)") << Kind::Unusable << QString();

        // Found by fuzzing: these used to pass as an envelope Qt could not read, i.e. an empty one,
        // so a 440 reached onSuccess as {} instead of ending the login.
        QTest::newRow("NUL bytes after an envelope")
            << QByteArray(R"({"statusCode":440,"statusText":"x"})") + QByteArray(2, '\0') << Kind::Unusable
            << QString();
        QTest::newRow("NUL bytes after an envelope in a JSON text")
            << kEnvelopeInTextThenNuls << Kind::Unusable << QString();
        QTest::newRow("escaped NUL then more text inside a JSON text")
            << QByteArray("\"{\\\"statusCode\\\":440}\\u0000tail\"") << Kind::Unusable << QString();
        QTest::newRow("null then a NUL byte") << QByteArray("null", 5) << Kind::Unusable << QString();
        QTest::newRow("nesting deeper than Qt reads")
            << QByteArray(R"({"statusCode":440,"data":)") + QByteArray(2000, '[') + QByteArray(2000, ']') +
                   '}'
            << Kind::Unusable << QString();
        QTest::newRow("nesting Qt still reads")
            << QByteArray(R"({"statusCode":440,"statusText":"d","data":)") + QByteArray(500, '[') +
                   QByteArray(500, ']') + '}'
            << Kind::LoginExpired << "d";
    }

    void kinds() {
        QFETCH(QByteArray, body);
        QFETCH(ReplyOutcome::Kind, kind);
        QFETCH(QString, statusText);

        const ReplyOutcome outcome = replyOutcome(body);

        QCOMPARE(outcome.kind, kind);
        if (statusText.isNull())
            QVERIFY(outcome.envelope.isEmpty());
        else
            QCOMPARE(outcome.envelope.value(QStringLiteral("statusText")).toString(), statusText);
    }
};

QTEST_GUILESS_MAIN(ReplyOutcomeTest)
#include "reply_outcome_test.moc"
