#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QCommandLineParser;

// An account on the reference server made ready for the client the way a user would: signed in
// through the client's own request manager (the token goes to the client's secret store) and a
// line chosen from the server's list (the choice goes to the client's preference store).
class BenchSession : public QObject {
    Q_OBJECT

public:
    struct Account {
        QString apiBase; // e.g. http://127.0.0.1:18199 (without /ssr)
        QString email;
        QString password;
        QString lineId;
    };
    // An empty error text means success.
    using Done = std::function<void(const QString& error)>;

    explicit BenchSession(Account account, QObject* parent = nullptr);

    // Signs in and selects the line; done is called once, with an error text on failure.
    void start(Done done);

private:
    void selectLine();
    void finish(const QString& error);

    Account m_account;
    Done m_done;
    QTimer m_giveUp;
};

// The options --api, --email, --password and --line-id.
void addAccountOptions(QCommandLineParser& parser);
// Their values; nullopt when one is missing.
[[nodiscard]] std::optional<BenchSession::Account> accountFrom(const QCommandLineParser& parser);

// The client's application and organisation names: a credential store may record the program that
// wrote an entry, and the preferences are found by them.
void nameAsClient();

// The start shared by the tools that drive a signed-in client in this process.
// Before the application object exists: the offscreen platform unless one is chosen, and the
// client's names.
void prepareClientProcess();
// The account options, --base-dir (the folder holding connect/ray) and --log (a file for the
// client's log lines).
void addClientOptions(QCommandLineParser& parser);
// The account, with the client's base folder set; nullopt when an option is missing.
[[nodiscard]] std::optional<BenchSession::Account> clientAccountFrom(const QCommandLineParser& parser);
// Signs in, then calls start and runs the event loop; returns its exit status (1 when signing in
// fails). The client's log lines go to --log's file, each after stamp(); without --log they are dropped.
int runSignedIn(const QCommandLineParser& parser, const BenchSession::Account& account,
                const std::function<QString()>& stamp, const std::function<void()>& start);
