#pragma once
#include "app/Options.h"

namespace rs {

// Opens the portrait window and runs the game in it until it is closed.
int runWindow(const Options& options);

}  // namespace rs
