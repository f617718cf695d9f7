#pragma once

class QNetworkReply;

enum class TimeoutKind { None, Connect, Receive };

// Two time-outs per reply, told apart: connect (until the request is on the wire) and receive
// (silence while the answer is awaited). Either aborts the reply, which then finishes with
// OperationCanceledError; timeoutKindOf() says which one fired.
void armTimeouts(QNetworkReply* reply, int connectMs, int receiveMs);
[[nodiscard]] TimeoutKind timeoutKindOf(const QNetworkReply* reply);
