#pragma once
#include <cstdint>

// The text atlas as tools/fontbake writes it at build time and FontAtlas reads
// it: a header, the glyphs, the kerning pairs, then width x height distance
// values (one byte each, rows top-down), each stored as its difference from
// guess() of the values before it. Little-endian, as on every target.
namespace rs::bakedfont {

inline constexpr char kMagic[4] = {'R', 'S', 'F', '2'};

// A distance field changes smoothly, so left + up - up-left guesses a value
// well; the page's compression then shrinks the atlas by about a third.
inline unsigned char guess(const unsigned char* pixels, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = static_cast<size_t>(y) * width + x;
    const int left = x > 0 ? pixels[at - 1] : 0;
    const int up = y > 0 ? pixels[at - width] : 0;
    const int upLeft = x > 0 && y > 0 ? pixels[at - width - 1] : 0;
    const int g = left + up - upLeft;
    return static_cast<unsigned char>(g < 0 ? 0 : g > 255 ? 255 : g);
}

struct Header {
    char magic[4];
    uint32_t width, height;
    uint32_t glyphCount, kernCount;
    float bakedHeight, ascent, descent, lineHeight;
};

struct Glyph {
    uint32_t codePoint;
    float u0, v0, u1, v1;  // atlas uvs
    float x0, y0, x1, y1;  // quad relative to the pen, in baked pixels, y up
    float advance;
};

struct Kern {
    uint32_t first, second;
    float amount;  // baked pixels
};

}  // namespace rs::bakedfont
