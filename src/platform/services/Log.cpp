/*
 * Prints messages to stderr, marking warnings and errors with a prefix.
 */
#include "platform/services/Log.h"

#include <cstdio>

namespace rs {

static void line(const char* prefix, std::string_view m) {
    // The explicit length is needed because a string_view may lack a terminating null.
    std::fprintf(stderr, "ringsmith: %s%.*s\n", prefix, static_cast<int>(m.size()), m.data());
}

void logWarning(std::string_view m) { line("warning: ", m); }
void logError(std::string_view m) { line("error: ", m); }
void logInfo(std::string_view m) { line("", m); }

}  // namespace rs
