/*
 * Drives the account server program as child processes, always pointed at the data directory
 * through --data. run() and lineConfigs() execute one command each and wait for it to end. serve()
 * starts a long-running server on a kernel-chosen port and reads its URL from the console output.
 * console() keeps every byte the server prints, so serve() must come before baseUrl() or console()
 * mean anything. mailedCode() reads the server's outbox files, and the destructor stops any server
 * still running.
 */
#include "support/account_server_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {
constexpr int kCommandMs = 30000;
constexpr int kStartMs = 20000;
} // namespace

AccountServerProcess::AccountServerProcess(QString program, QString dataDir)
    : m_program(std::move(program)), m_dataDir(std::move(dataDir)) {
}

AccountServerProcess::~AccountServerProcess() {
    stop();
}

// SeparateChannels keeps stderr out of the returned text. On timeout the child is killed and then
// waited for, so it does not outlive the call.
std::optional<QString> AccountServerProcess::run(const QStringList& command) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(m_program, QStringList{QStringLiteral("--data"), m_dataDir} + command);
    if (!process.waitForFinished(kCommandMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    // A crash or a nonzero exit code counts as failure, whatever the command printed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each row must be "id\taddress\tport\tfile". A row with another field count, or a port outside
// 0..65535, fails the whole listing, while empty output gives an empty vector.
std::optional<std::vector<AccountServerProcess::LineConfig>>
AccountServerProcess::lineConfigs(const QString& folder) const {
    const std::optional<QString> listing = run({QStringLiteral("line-configs"), folder});
    if (!listing)
        return std::nullopt;
    std::vector<LineConfig> lines;
    for (const QString& row : listing->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() != 4)
            return std::nullopt;
        bool portOk = false;
        const quint16 port = fields[2].toUShort(&portOk);
        if (!portOk)
            return std::nullopt;
        lines.push_back({fields[0], fields[1], port, fields[3]});
    }
    return lines;
}

bool AccountServerProcess::serve(const QStringList& options) {
    // Merged channels let the listening message be found whether the server prints it to stdout or
    // stderr.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(m_program, QStringList{QStringLiteral("--data"), m_dataDir, QStringLiteral("--port"),
                                          QStringLiteral("0")} +
                                  options + QStringList{QStringLiteral("serve")});
    if (!m_server.waitForStarted(kStartMs))
        return false;
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    // The wait also ends when the process exits, so a server that dies does not cost the full 20
    // s. The match is checked again afterwards for that reason.
    const bool ready = QTest::qWaitFor(
        [this] { return listening.match(console()).hasMatch() || m_server.state() == QProcess::NotRunning; },
        kStartMs);
    const QRegularExpressionMatch match = listening.match(console());
    if (!ready || !match.hasMatch())
        return false;
    m_baseUrl = match.captured(1);
    return true;
}

// readAll() returns only bytes not yet read, so appending them to m_console makes each call return
// the whole output so far.
QString AccountServerProcess::console() {
    m_console += QString::fromUtf8(m_server.readAll());
    return m_console;
}

QString AccountServerProcess::mailedCode(const QString& email) const {
    const QDir outbox(m_dataDir + QStringLiteral("/outbox"));
    // Files are sorted by name and then reversed, so the highest name is tried first and the first
    // match wins.
    QStringList files = outbox.entryList({QStringLiteral("mail-*.txt")}, QDir::Files, QDir::Name);
    std::reverse(files.begin(), files.end());
    static const QRegularExpression code(QStringLiteral("验证码是：(\\d+)"));
    for (const QString& name : files) {
        QFile file(outbox.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // The first line must be exactly "To: <email>", so a different address with the same
        // prefix does not match.
        if (!text.startsWith(QStringLiteral("To: ") + email + QLatin1Char('\n')))
            continue;
        const QRegularExpressionMatch match = code.match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// A polite terminate comes first, then a kill if the server has not exited within 5 s.
void AccountServerProcess::stop() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
}
