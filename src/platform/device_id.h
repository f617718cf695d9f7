#pragma once

#include <QByteArray>
#include <QString>

// A per-machine text that identifies this installation to the account server.
[[nodiscard]] QString deviceIdentifier();

// The identifier for a given machine id; an empty one falls back to a random id kept in the
// preference store, so the identifier stays the same across runs.
[[nodiscard]] QString deviceIdentifierFor(const QByteArray& machineUniqueId);
