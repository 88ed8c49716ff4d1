/*
 * Turns a baked byte block into a GL texture plus lookup tables for drawing text. The constructor
 * reads the block front to back through one cursor, so header, glyphs, kerning pairs and pixels
 * must come in that order. It needs a current GL context, as does the destructor. Text is then
 * walked with nextCodePoint, whose results are the keys that glyph and kerning look up.
 */
#include "platform/render/gl/FontAtlas.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/render/gl/FontAtlasFormat.h"

namespace rs {
namespace {

// Copies the next record out of the baked bytes (they need not be aligned for it).
template <class T>
T take(std::span<const unsigned char> bytes, size_t& at) {
    // The cursor moves only after this check, so it never passes the end and the unsigned
    // subtraction cannot wrap.
    if (bytes.size() - at < sizeof(T)) throw std::runtime_error("the baked text atlas is cut short");
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

}  // namespace

FontAtlas::FontAtlas(std::span<const unsigned char> baked) {
    size_t at = 0;
    const auto header = take<bakedfont::Header>(baked, at);
    if (std::memcmp(header.magic, bakedfont::kMagic, sizeof header.magic) != 0)
        throw std::runtime_error("the baked text atlas has an unknown format");
    bakedHeight_ = header.bakedHeight;
    ascent_ = header.ascent;
    descent_ = header.descent;
    lineHeight_ = header.lineHeight;
    for (uint32_t i = 0; i < header.glyphCount; ++i) {
        const auto g = take<bakedfont::Glyph>(baked, at);
        glyphs_.emplace(g.codePoint, Glyph{g.u0, g.v0, g.u1, g.v1, g.x0, g.y0, g.x1, g.y1, g.advance});
    }
    for (uint32_t i = 0; i < header.kernCount; ++i) {
        const auto k = take<bakedfont::Kern>(baked, at);
        // Packs the ordered pair into one key, first glyph in the high half, so (65, 86) and (86,
        // 65) stay distinct. kerning() must build it identically.
        kern_.emplace((static_cast<uint64_t>(k.first) << 32) | k.second, k.amount);
    }
    const size_t pixelCount = static_cast<size_t>(header.width) * header.height;
    // Leftover bytes are refused as well as missing ones. Throwing before the texture exists
    // matters, since the destructor does not run for a half-built object.
    if (header.width == 0 || header.height == 0 || baked.size() - at != pixelCount)
        throw std::runtime_error("the baked text atlas has the wrong size");

    std::vector<unsigned char> pixels(pixelCount);
    for (uint32_t y = 0; y < header.height; ++y)
        for (uint32_t x = 0; x < header.width; ++x) {
            const size_t i = static_cast<size_t>(y) * header.width + x;
            // Bytes are stored as differences from a guess, and the sum wraps at 256: 200 + 100
            // gives 44. Pixels must be restored in row order, as guess is handed the partly filled
            // array.
            pixels[i] = static_cast<unsigned char>(baked[at + i] + bakedfont::guess(pixels.data(), header.width, x, y));
        }

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows are packed without padding; at GL's default alignment of 4, a 510-wide row would be
    // read as 512 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(header.width), static_cast<GLsizei>(header.height), 0,
                 GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    // The default minifying filter expects mipmaps, and only level 0 is uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

FontAtlas::~FontAtlas() {
    if (texture_) glDeleteTextures(1, &texture_);
}

const FontAtlas::Glyph& FontAtlas::glyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    it = glyphs_.find('?');
    return it != glyphs_.end() ? it->second : none_;
}

float FontAtlas::kerning(uint32_t a, uint32_t b) const {
    if (kern_.empty()) return 0;
    auto it = kern_.find((static_cast<uint64_t>(a) << 32) | b);
    return it != kern_.end() ? it->second : 0.0f;
}

// Requires i < s.size(), and moves i past what it consumed. The bytes C3 A9 give (0x03 << 6) |
// 0x29 = 0xE9.
uint32_t FontAtlas::nextCodePoint(std::string_view s, size_t& i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and pass them as
    // ASCII.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else
        return '?';
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so E2 41 yields '?' and then 'A'.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

}  // namespace rs
