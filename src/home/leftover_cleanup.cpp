/*
 * Runs the start-up cleanup as a chain of callbacks. killPort ends any leftover core, then the
 * proxy journal is read for the core's host and port. Only when a note exists is the system proxy
 * read and compared with it. Every path ends in done, either directly or through stopProxy's
 * callback.
 */
#include "home/leftover_cleanup.h"

#include "app/app_services.h"
#include "app/log.h"
#include "home/connection_ops.h"
#include "home/proxy_journal.h"
#include "utils/global_config.h"

namespace {
void clearProxyIfStillOurs(const proxy_journal::Entry& entry, const std::function<void()>& done) {
    AppServices::systemProxy().read([entry, done](const std::optional<ProxySetting>& setting) {
        // The journal note is kept here, unlike the changed-proxy case below, because nothing is
        // known about the current setting.
        if (!setting) {
            logLine(
                QStringLiteral("The system proxy can not be read; the note of an earlier change is kept."));
            done();
            return;
        }
        // The proxy points elsewhere now: only the journal note is dropped, and the proxy itself
        // is not touched.
        if (!setting->pointsAt(entry.host, entry.port)) {
            proxy_journal::remove();
            logLine(
                QStringLiteral("The system proxy was changed after an earlier run; it is left as it is."));
            done();
            return;
        }
        // Connected again meanwhile: the proxy is in use.
        if (GlobalConfig::openFlag) {
            done();
            return;
        }
        stopProxy([done](bool cleared) {
            if (cleared)
                logLine(QStringLiteral(
                    "Cleared the system proxy that an earlier run left pointing at the core."));
            done();
        });
    });
}
} // namespace

void cleanUpAfterEarlierRun(std::function<void()> done) {
    // finish wraps done so that an empty std::function, the default, is never called.
    const auto finish = [done] {
        if (done)
            done();
    };
    killPort([finish](bool coreEnded) {
        if (coreEnded)
            logLine(QStringLiteral("Ended a core that an earlier run left running."));
        const auto entry = proxy_journal::read(coreProxyHost(), coreProxyPort());
        // Without a journal entry there is no earlier proxy change to undo.
        if (!entry) {
            finish();
            return;
        }
        clearProxyIfStillOurs(*entry, finish);
    });
}
