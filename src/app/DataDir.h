#pragma once
#include <string>

namespace rs {

// Where the game keeps its files: $XDG_DATA_HOME/ringsmith, else
// $HOME/.local/share/ringsmith. Relative paths are ignored, as the XDG rules
// say, so the game never writes into whatever directory it was started from.
// Empty when there is no such place.
std::string dataDirFrom(const char* xdgDataHome, const char* home);
std::string defaultDataDir();

}  // namespace rs
