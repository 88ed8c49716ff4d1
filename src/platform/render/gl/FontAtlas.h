#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/render/gl/Gl.h"

namespace rs {

// The atlas tools/fontbake baked at build time from the game's font (see
// FontAtlasFormat.h); compiled into the program, so no font file is needed.
std::span<const unsigned char> bakedFontAtlas();

// The text atlas on the GPU: signed distances in one channel, so text stays
// crisp at every size and gets its outline in the shader.
class FontAtlas {
public:
    struct Glyph {
        float u0, v0, u1, v1;  // atlas uvs
        float x0, y0, x1, y1;  // quad relative to the pen, in baked pixels, y up
        float advance;         // baked pixels
    };

    // Throws std::runtime_error when the baked data is malformed.
    explicit FontAtlas(std::span<const unsigned char> baked = bakedFontAtlas());
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    GLuint texture() const { return texture_; }
    float bakedHeight() const { return bakedHeight_; }
    float ascent() const { return ascent_; }    // baked pixels above the baseline
    float descent() const { return descent_; }  // baked pixels below (positive)
    float lineHeight() const { return lineHeight_; }
    // The glyph of a code point; unknown ones fall back to '?'.
    const Glyph& glyph(uint32_t codePoint) const;
    float kerning(uint32_t a, uint32_t b) const;
    size_t glyphCount() const { return glyphs_.size(); }

    // Next code point of UTF-8 text (invalid bytes read as '?').
    static uint32_t nextCodePoint(std::string_view text, size_t& i);

private:
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> kern_;
    Glyph none_{};
    GLuint texture_ = 0;
    float bakedHeight_ = 0;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

}  // namespace rs
