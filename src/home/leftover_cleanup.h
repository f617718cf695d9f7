#pragma once

#include <functional>

// At start, before anything connects: ends a core of ours that an earlier run left listening, and
// clears the system proxy that the earlier run set when it still points at the core. A proxy that
// was changed since is left as it is. done (may be empty) runs when all of it finished.
void cleanUpAfterEarlierRun(std::function<void()> done = {});
