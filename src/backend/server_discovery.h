#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// Finding a reachable account server among GlobalConfig::candidateUrls(), one candidate after another.
namespace discovery {

// A candidate has answered; GlobalConfig::baseUrl holds its base URL. Set at most once per process.
extern bool serverFound;

// Probe time-outs; settable so tests run fast.
extern int probeConnectTimeoutMs;
extern int probeReceiveTimeoutMs;
// However slowly a candidate trickles its answer, the probe of it ends after this.
extern int probeDeadlineMs;
// The probe's answer is not looked at; a larger one ends the probe as a failure.
extern qint64 probeMaxReplyBytes;

// Probes the candidates in order until one answers, then calls done. done is dropped when
// context is destroyed first.
void probeCandidates(QObject* context, std::function<void()> done);

// Probes one candidate: GET candidate + "/ssr/app/version" on a client of its own.
void probeCandidate(const QString& candidate, std::function<void()> done);

} // namespace discovery
