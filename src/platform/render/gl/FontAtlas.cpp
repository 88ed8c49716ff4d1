#define STB_TRUETYPE_IMPLEMENTATION
#include "platform/render/gl/FontAtlas.h"

#include <stb_truetype.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace rs {
namespace {

constexpr int kAtlasSize = 1024;
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
constexpr float kDistScale = 128.0f / kPadding;

// Latin text with its usual punctuation, and a few arrows for hints.
std::vector<uint32_t> charset() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x2190u, 0x2191u,
                       0x2192u, 0x2193u, 0x2605u, 0x2665u})
        cps.push_back(c);
    return cps;
}

}  // namespace

FontAtlas::FontAtlas(const std::string& path, float bakedPixelHeight) : bakedHeight_(bakedPixelHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the font " + path);
    ttf_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    info_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    if (ttf_.empty() || !stbtt_InitFont(info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0)))
        throw std::runtime_error("not a TrueType font: " + path);
    scale_ = stbtt_ScaleForPixelHeight(info, bakedPixelHeight);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale_;
    descent_ = static_cast<float>(-desc) * scale_;
    lineHeight_ = static_cast<float>(asc - desc + gap) * scale_;

    std::vector<unsigned char> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    int penX = 1, penY = 1, rowH = 0;
    const std::vector<uint32_t> cps = charset();
    for (uint32_t cp : cps) {
        const int g = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        if (g == 0 && cp != '?') continue;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, g, &adv, &lsb);
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(info, scale_, g, kPadding, kOnEdge, kDistScale, &w, &h, &xoff, &yoff);
        Glyph gl{};
        gl.advance = static_cast<float>(adv) * scale_;
        if (sdf) {
            if (penX + w + 1 > kAtlasSize) {
                penX = 1;
                penY += rowH + 1;
                rowH = 0;
            }
            if (penY + h + 1 > kAtlasSize) {
                stbtt_FreeSDF(sdf, nullptr);
                break;  // atlas full: the rest fall back to '?'
            }
            for (int y = 0; y < h; ++y)
                std::memcpy(&pixels[static_cast<size_t>(penY + y) * kAtlasSize + static_cast<size_t>(penX)],
                            sdf + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
            stbtt_FreeSDF(sdf, nullptr);
            const float inv = 1.0f / kAtlasSize;
            // Rows are stored top-down; v grows with them.
            gl.u0 = static_cast<float>(penX) * inv;
            gl.u1 = static_cast<float>(penX + w) * inv;
            gl.v0 = static_cast<float>(penY) * inv;
            gl.v1 = static_cast<float>(penY + h) * inv;
            gl.x0 = static_cast<float>(xoff);
            gl.x1 = static_cast<float>(xoff + w);
            gl.y1 = static_cast<float>(-yoff);      // top, y up
            gl.y0 = static_cast<float>(-yoff - h);  // bottom
            penX += w + 1;
            rowH = std::max(rowH, h);
        }
        glyphs_.emplace(cp, gl);
    }
    for (uint32_t a : cps)
        for (uint32_t b : cps) {
            if (a > 126 || b > 126) continue;  // kerning pairs that matter: ASCII
            const int k = stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b));
            if (k != 0) kern_.emplace((static_cast<uint64_t>(a) << 32) | b, static_cast<float>(k) * scale_);
        }

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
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

uint32_t FontAtlas::nextCodePoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return '?';
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

}  // namespace rs
