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
