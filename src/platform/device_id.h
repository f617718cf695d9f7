#pragma once

#include <QString>

// A per-machine text that identifies this installation to the account server.
[[nodiscard]] QString deviceIdentifier();
