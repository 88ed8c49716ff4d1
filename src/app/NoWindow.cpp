// Builds without a window backend still link; they say so when asked for one.
#ifndef RINGSMITH_HAS_WINDOW
#include <cstdio>

#include "app/WindowLoop.h"

namespace rs {
int runWindow(const Options&) {
    std::fputs("ringsmith: this build has no window; run with --headless\n", stderr);
    return 2;
}
}  // namespace rs
#endif
