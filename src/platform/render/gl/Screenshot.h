#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rs {

// Reads the bound framebuffer (RGBA, rows bottom-up as GL gives them).
std::vector<uint8_t> readFramebuffer(int width, int height);
// Writes RGBA pixels, rows bottom-up, as a PNG with the top row first. False on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp);

}  // namespace rs
