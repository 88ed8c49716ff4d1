#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace rs {

class Text;

// What laying out text needs to know of a font, in the font's baked pixels (y up).
class FontMetrics {
public:
    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas uvs; u1 <= u0 draws nothing
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen
        float advance = 0;
    };
    virtual ~FontMetrics() = default;
    virtual Glyph glyph(uint32_t codePoint) const = 0;
    virtual float kerning(uint32_t a, uint32_t b) const = 0;
    virtual float bakedHeight() const = 0;
    virtual float ascent() const = 0;
    virtual float lineHeight() const = 0;
};

// One glyph placed on the screen, in pixels from the bottom-left.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Places a Text on a screen: centred lines around its anchor, broken at
// newlines and wrapped at spaces where a line would pass its width. Wrapped
// lines are balanced: as many lines as the width needs, as even as the words
// allow, so no word is left alone on a line of its own.
class TextLayout {
public:
    // Appends the glyphs of the text to out; keeps its own scratch between calls.
    void layout(const Text& text, float screenWidth, float screenHeight, const FontMetrics& font,
                std::vector<GlyphQuad>& out);

    // Width of the bytes [begin, end) of s at k screen pixels per baked pixel.
    static float measure(std::string_view s, size_t begin, size_t end, float k, const FontMetrics& font);

private:
    // Fills lines_ for lines no wider than maxW (a word wider than that keeps its own line).
    void wrap(std::string_view s, float k, float maxW, const FontMetrics& font);

    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;
};

}  // namespace rs
