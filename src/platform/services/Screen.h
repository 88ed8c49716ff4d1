#pragma once

namespace rs {

// Drawing size in pixels.
struct Screen {
    int width = 540;
    int height = 960;
};

}  // namespace rs
