/*
 * Ends the core and, when openFlag is set or a proxy journal note exists, also clears the system
 * proxy. A shared counter of pending jobs makes done run after the last job finishes. The waiting
 * variant runs a local event loop until then or until the time-out.
 */
#include "home/exit_cleanup.h"

#include "home/connection_ops.h"
#include "home/proxy_journal.h"
#include "utils/global_config.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

void cleanUpBeforeExit(std::function<void()> done) {
    const bool proxyMayBeOurs =
        GlobalConfig::openFlag || proxy_journal::read(coreProxyHost(), coreProxyPort()).has_value();
    // The count is 2 when the proxy is cleared as well, otherwise 1; each callback lowers it by
    // one.
    auto pending = std::make_shared<int>(proxyMayBeOurs ? 2 : 1);
    const auto oneFinished = [pending, done] {
        if (--*pending == 0 && done)
            done();
    };
    killPort([oneFinished](bool) { oneFinished(); });
    if (proxyMayBeOurs)
        stopProxy([oneFinished](bool) { oneFinished(); });
}

void cleanUpBeforeExitAndWait(int timeoutMs) {
    QEventLoop loop;
    auto finished = std::make_shared<bool>(false);
    // A clean-up that finishes after the time-out finds the loop gone.
    cleanUpBeforeExit([finished, waiting = QPointer<QEventLoop>(&loop)] {
        *finished = true;
        if (waiting)
            waiting->quit();
    });
    // A clean-up that finished before this point leaves nothing to wait for, so the loop is never
    // started.
    if (*finished)
        return;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}
