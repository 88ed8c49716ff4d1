#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "platform/render/gl/Screenshot.h"

// A third-party header: its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/render/gl/Gl.h"

namespace rs {

std::vector<uint8_t> readFramebuffer(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& px) {
    if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
    // The window is opaque: write alpha as 255 so viewers show what was on screen.
    std::vector<uint8_t> rows(px.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = &px[static_cast<size_t>(h - 1 - y) * stride];
        uint8_t* dst = &rows[static_cast<size_t>(y) * stride];
        for (size_t i = 0; i < stride; i += 4) {
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            dst[i + 2] = src[i + 2];
            dst[i + 3] = 255;
        }
    }
    return stbi_write_png(path.c_str(), w, h, 4, rows.data(), static_cast<int>(stride)) != 0;
}

}  // namespace rs
