#pragma once

#include <QString>

// A stand-in for the bundled core (connect/ray under a base directory) that keeps running, like a
// core that started fine, while its permit file exists. A core that ends on its own disconnects the
// home page, so tests that stay connected start this one.
namespace standing_core {

// Installs a stand-in whose runs keep going while connect/<permit> exists (permits begin with
// "may-run"). A run already going keeps the stand-in it was started with.
[[nodiscard]] bool install(const QString& baseDirectory, const QString& permit = QStringLiteral("may-run"));

// Ends the runs of one permit and returns at once.
void end(const QString& baseDirectory, const QString& permit = QStringLiteral("may-run"));

// Ends every stand-in run of baseDirectory and waits until every core run of this program is
// over, so none of them ends during the next case. False when a run is still going after 10 s.
[[nodiscard]] bool release(const QString& baseDirectory);

} // namespace standing_core
