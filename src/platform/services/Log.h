#pragma once
#include <string_view>

namespace rs {

// One line on stderr. The game's own logic never logs; the engine does when
// the setup is broken.
void logWarning(std::string_view message);
void logError(std::string_view message);
void logInfo(std::string_view message);

}  // namespace rs
