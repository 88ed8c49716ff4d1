/*
 * Picks the data directory from two environment values: one that is unset, empty or relative falls
 * through to the next, and with neither the result is empty.
 */
#include "app/DataDir.h"

#include <cstdlib>

namespace rs {
namespace {
bool absolute(const char* path) { return path && path[0] == '/'; }
}  // namespace

std::string dataDirFrom(const char* xdgDataHome, const char* home) {
    if (absolute(xdgDataHome)) return std::string(xdgDataHome) + "/ringsmith";
    if (absolute(home)) return std::string(home) + "/.local/share/ringsmith";
    return "";
}

std::string defaultDataDir() { return dataDirFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

}  // namespace rs
