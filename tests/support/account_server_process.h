#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The reference account server as a separate process on loopback, with its data in dataDir: its
// command-line commands, the serving process and the mails it writes to dataDir/outbox.
class AccountServerProcess {
public:
    // A line as `line-configs` lists it.
    struct LineConfig {
        QString id;
        QString address;
        quint16 port = 0;
        QString file; // the line server's V2Ray configuration
    };

    AccountServerProcess(QString program, QString dataDir);
    ~AccountServerProcess();
    AccountServerProcess(const AccountServerProcess&) = delete;
    AccountServerProcess& operator=(const AccountServerProcess&) = delete;

    // Runs one command to its end (e.g. {"kick", email}); its output, or nothing when it failed.
    [[nodiscard]] std::optional<QString> run(const QStringList& command) const;
    // Writes each line's server configuration into folder; nothing when the command failed.
    [[nodiscard]] std::optional<std::vector<LineConfig>> lineConfigs(const QString& folder) const;

    // Starts serving on a free loopback port; true once it accepts requests.
    [[nodiscard]] bool serve(const QStringList& options = {});
    // "http://127.0.0.1:PORT" while serving.
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    // Everything the serving process has printed so far.
    [[nodiscard]] QString console();

    // The code of the newest mail to this address; empty when there is none.
    [[nodiscard]] QString mailedCode(const QString& email) const;

private:
    void stop();

    QString m_program;
    QString m_dataDir;
    QProcess m_server;
    QString m_console;
    QString m_baseUrl;
};
