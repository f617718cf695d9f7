#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant: names it on stderr and aborts, so libFuzzer keeps the input as a crash.
inline void require(bool holds, const char* invariant) {
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}
