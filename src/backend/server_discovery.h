#pragma once

#include <QString>

#include <functional>

class QObject;

// Finding a reachable account server among the services' AccountServer candidates, one candidate
// after another. The first that answers becomes its base URL and marks it found.
namespace discovery {

// Probes the candidates in order until one answers, then calls done. When context is destroyed
// first, no later candidate is probed and done is dropped.
void probeCandidates(QObject* context, std::function<void()> done);

// Probes one candidate: GET candidate + "/ssr/app/version" on a client of its own.
void probeCandidate(const QString& candidate, std::function<void()> done);

} // namespace discovery
