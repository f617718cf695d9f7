// nimbrel-bench-prepare: signs in to the reference server with the client's own code, so the
// token lands in the client's secret store and a line in its preferences; a client started
// afterwards in the same desktop session opens on the home page.
#include "bench_session.h"

#include "platform/keychain_secret_store.h"
#include "shell/app_services.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    nameAsClient();
    QCommandLineParser parser;
    addAccountOptions(parser);
    parser.process(app);
    const std::optional<BenchSession::Account> account = accountFrom(parser);
    if (!account) {
        std::fputs("needs --api URL --email EMAIL --password PASSWORD --line-id ID\n", stderr);
        return 2;
    }

    BenchSession session(*account);
    session.start([](const QString& error) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            QCoreApplication::exit(1);
            return;
        }
        auto* store = dynamic_cast<KeychainSecretStore*>(&AppServices::secretStore());
        if (!store || !store->isAvailable()) {
            std::fputs("no usable credential store: run inside scripts/in-test-session\n", stderr);
            QCoreApplication::exit(1);
            return;
        }
        // The token write may still be on its way to the credential store.
        if (store->pendingJobs() == 0) {
            QCoreApplication::exit(0);
            return;
        }
        QObject::connect(store, &KeychainSecretStore::jobsFinished, store,
                         [store] { QCoreApplication::exit(store->isAvailable() ? 0 : 1); });
    });
    return QCoreApplication::exec();
}
