#pragma once
#include <cstdint>

// The text atlas as tools/fontbake writes it at build time and FontAtlas reads
// it: a header, the glyphs, the kerning pairs, then width x height distance
// values (one byte each, rows top-down). Little-endian, as on every target.
namespace rs::bakedfont {

inline constexpr char kMagic[4] = {'R', 'S', 'F', '1'};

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
