/*
 * Signs an account in through the client's own request manager, then fetches the line list and
 * stores the line whose id matches, reporting one result through a callback. start sets the base
 * URL and logs in, the login reply leads to selectLine, and every outcome, including the give-up
 * timer, goes through finish. The free functions register and read the command-line options and
 * run the event loop around such a session.
 */
#include "bench_session.h"

#include "backend/account_server.h"
#include "backend/http_manager.h"
#include "backend/vpn_service.h"
#include "lines/line_record.h"
#include "lines/line_selection.h"
#include "shell/app_paths.h"
#include "shell/app_services.h"
#include "shell/log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {
// The give-up timer started in start fires finish with an error if neither the login nor the line
// reply has reached it within these 30 seconds.
constexpr int kGiveUpMs = 30'000;
}

BenchSession::BenchSession(Account account, QObject* parent)
    : QObject(parent), m_account(std::move(account)) {
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("the account server did not answer in time")); });
}

void BenchSession::start(Done done) {
    m_done = std::move(done);
    m_giveUp.start(kGiveUpMs);
    // Every request of the client's request manager goes to this address.
    AppServices::accountServer().baseUrl = m_account.apiBase + QStringLiteral("/ssr");
    AppServices::http().login(this, m_account.email, m_account.password, [this](const AccountResult& result) {
        if (!result.succeeded()) {
            finish(QStringLiteral("login failed: ") +
                   result.message.value_or(result.error.value_or(QString())));
            return;
        }
        selectLine();
    });
}

void BenchSession::selectLine() {
    VpnService::getVpnLines(this, [this](const QJsonValue& data) {
        for (const QJsonValue& line : data.toArray()) {
            const std::optional<LineRecord> server = LineRecord::fromLine(line.toObject());
            // The line id option is text, so the record's numeric id is formatted and compared as
            // a string; records without an id never match and the first match wins.
            if (server && server->id() && QString::number(*server->id()) == m_account.lineId) {
                storeLineSelection(*server);
                finish(QString());
                return;
            }
        }
        // Also reached when data is not an array, since toArray then yields an empty array.
        finish(QStringLiteral("the server has no line ") + m_account.lineId);
    });
}

void BenchSession::finish(const QString& error) {
    if (!m_done)
        return;
    m_giveUp.stop();
    // The timer and a late reply can both reach finish; the first call clears m_done before
    // invoking it, so later calls return at the check above and done runs once, even if it
    // re-enters finish.
    const Done done = std::exchange(m_done, nullptr);
    done(error);
}

void addAccountOptions(QCommandLineParser& parser) {
    parser.addOptions(
        {{QStringLiteral("api"), QStringLiteral("Account server base URL."), QStringLiteral("url")},
         {QStringLiteral("email"), QStringLiteral("Account mail address."), QStringLiteral("email")},
         {QStringLiteral("password"), QStringLiteral("Account password."), QStringLiteral("password")},
         {QStringLiteral("line-id"), QStringLiteral("Line to select."), QStringLiteral("id")}});
}

std::optional<BenchSession::Account> accountFrom(const QCommandLineParser& parser) {
    BenchSession::Account account{parser.value(QStringLiteral("api")), parser.value(QStringLiteral("email")),
                                  parser.value(QStringLiteral("password")),
                                  parser.value(QStringLiteral("line-id"))};
    // Any empty value, including one given explicitly as an empty string, yields nullopt.
    if (account.apiBase.isEmpty() || account.email.isEmpty() || account.password.isEmpty() ||
        account.lineId.isEmpty())
        return std::nullopt;
    return account;
}

void nameAsClient() {
    QCoreApplication::setApplicationName(QStringLiteral("NimbrelVPN"));
    QCoreApplication::setOrganizationName(QStringLiteral("Nimbrel"));
}

void prepareClientProcess() {
    // An already set QT_QPA_PLATFORM is kept, so a run can still choose a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    nameAsClient();
}

void addClientOptions(QCommandLineParser& parser) {
    addAccountOptions(parser);
    parser.addOptions(
        {{QStringLiteral("base-dir"), QStringLiteral("Folder holding connect/ray."), QStringLiteral("dir")},
         {QStringLiteral("log"), QStringLiteral("File for the client's log lines."),
          QStringLiteral("file")}});
}

std::optional<BenchSession::Account> clientAccountFrom(const QCommandLineParser& parser) {
    const QString baseDir = parser.value(QStringLiteral("base-dir"));
    if (baseDir.isEmpty())
        return std::nullopt;
    // The base folder is set before the account options are checked, so it stays set even when
    // nullopt is returned.
    AppPaths::setBaseDirectory(baseDir);
    return accountFrom(parser);
}

int runSignedIn(const QCommandLineParser& parser, const BenchSession::Account& account,
                const std::function<QString()>& stamp, const std::function<void()>& start) {
    QFile log(parser.value(QStringLiteral("log")));
    if (!log.fileName().isEmpty() && log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        // The sink holds log and stamp by reference, so it is reset to nullptr after the loop ends
        // and before log is destroyed.
        setLogSink([&log, &stamp](const QString& line) {
            log.write((stamp() + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
            log.flush();
        });
    } else {
        setLogSink([](const QString&) {});
    }
    BenchSession session(account);
    session.start([&start](const QString& error) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            QCoreApplication::exit(1);
            return;
        }
        start();
    });
    // The session and start live on this frame, so both outlast every callback that exec can
    // deliver.
    const int status = QCoreApplication::exec();
    setLogSink(nullptr);
    return status;
}
