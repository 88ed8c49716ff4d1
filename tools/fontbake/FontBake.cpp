// Bakes the game's text atlas at build time: the glyphs the game can show (printable
// ASCII, for numbers and every text in the code, plus any other character found in
// the given text files) as signed distances, written as a C++ source that holds the
// atlas as bytes. The game then needs no font file and does no baking at start.
//
//   fontbake FONT.ttf OUT.cpp [TEXT_FILE...]
//
// OUT.cpp is rewritten only when its content changes, so an edit elsewhere in the
// sources does not recompile the atlas.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/gl/FontAtlasFormat.h"

namespace {

// Pixels from the font's ascent line to its descent line in the atlas. Every metric written out is
// in these baked pixels, so a reader scales by wanted size / 40.
constexpr float kBakedHeight = 40;
constexpr int kAtlasWidth = 512;
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
// A distance field byte is 128 on the outline and changes by 128 / 6 = 21.3 per pixel, higher
// inside. It reaches 0 just as the 6 pixels of padding end, so a larger scale would waste padding
// and a smaller one would cut the field off at the glyph's box.
constexpr float kDistScale = 128.0f / kPadding;

// Binary mode keeps the bytes as they are on disk, which the comparison with the old output in
// main depends on. An empty file gives an empty vector.
std::vector<unsigned char> readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot read " + path);
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// Code points above ASCII in UTF-8 text; malformed bytes are skipped.
void collectCodePoints(const std::vector<unsigned char>& text, std::set<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // lead.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // ASCII is passed over too, since main puts the printable range in the set itself.
        if (extra <= 0) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. E2 82
        // AC starts as 2, becomes 130 and ends as 8364, U+20AC.
        uint32_t cp = c & (0x3F >> extra);
        size_t k = 1;
        for (; k <= static_cast<size_t>(extra) && i + k < text.size() && (text[i + k] & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (text[i + k] & 0x3F);
        // A sequence cut short is dropped, and so are the control codes U+0080 to U+009F.
        if (k == static_cast<size_t>(extra) + 1 && cp >= 0xA0) out.insert(cp);
        // Steps over only the bytes accepted, so the byte that broke a sequence is tried next as a
        // lead byte.
        i += k;
    }
}

// Copies the value's memory as it lies, so T must be a plain struct without pointers, and the blob
// has the byte order and layout of the machine that bakes.
template <class T>
void append(std::vector<unsigned char>& out, const T& value) {
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Works in two passes: the first draws the glyphs and gives them places, the second copies them
// once the atlas height is known. The set is walked in ascending order, so glyphs are stored by
// code point and equal input gives equal bytes.
std::vector<unsigned char> bake(const std::vector<unsigned char>& ttf, const std::set<uint32_t>& codePoints) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
        throw std::runtime_error("not a TrueType font");
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakedHeight);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);

    struct Placed {
        rs::bakedfont::Glyph glyph;
        std::vector<unsigned char> sdf;
        int x, y, w, h;
    };
    std::vector<Placed> placed;
    // Glyphs fill rows from left to right, with an empty pixel around each so that filtering does
    // not pick up a neighbour.
    int penX = 1, penY = 1, rowH = 0;
    for (uint32_t cp : codePoints) {
        const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // '?' is kept even when the font lacks it, drawn as the font's missing-glyph shape,
        // because it stands in for the others.
        if (g == 0 && cp != '?') {
            std::fprintf(stderr, "fontbake: the font has no glyph for U+%04X; it shows as '?'\n", cp);
            continue;
        }
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
        Placed p{};
        p.glyph.codePoint = cp;
        p.glyph.advance = static_cast<float>(adv) * scale;
        int xoff = 0, yoff = 0;
        // A glyph without an outline, such as the space, gives null here; it is still placed, with
        // an empty box, for its advance.
        if (unsigned char* sdf =
                stbtt_GetGlyphSDF(&info, scale, g, kPadding, kOnEdge, kDistScale, &p.w, &p.h, &xoff, &yoff)) {
            p.sdf.assign(sdf, sdf + static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
            stbtt_FreeSDF(sdf, nullptr);
            // At penX 480 a glyph 31 wide still fits (512), one 32 wide starts a new row.
            if (penX + p.w + 1 > kAtlasWidth) {
                penX = 1;
                penY += rowH + 1;
                rowH = 0;
            }
            p.x = penX;
            p.y = penY;
            p.glyph.x0 = static_cast<float>(xoff);
            p.glyph.x1 = static_cast<float>(xoff + p.w);
            // yoff counts downwards from the baseline: yoff -30 and height 42 give a top of 30 and
            // a bottom of -12.
            p.glyph.y1 = static_cast<float>(-yoff);        // top, y up
            p.glyph.y0 = static_cast<float>(-yoff - p.h);  // bottom
            penX += p.w + 1;
            rowH = std::max(rowH, p.h);
        }
        placed.push_back(std::move(p));
    }
    // One empty row below the last glyphs, then rounded up to a multiple of 4: 45 becomes 48.
    const int height = (penY + rowH + 1 + 3) / 4 * 4;

    std::vector<unsigned char> pixels(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(height), 0);
    for (Placed& p : placed) {
        for (int y = 0; y < p.h; ++y)
            std::memcpy(&pixels[static_cast<size_t>(p.y + y) * kAtlasWidth + static_cast<size_t>(p.x)],
                        &p.sdf[static_cast<size_t>(y) * static_cast<size_t>(p.w)], static_cast<size_t>(p.w));
        if (p.sdf.empty()) continue;
        // Rows are stored top-down; v grows with them.
        p.glyph.u0 = static_cast<float>(p.x) / kAtlasWidth;
        p.glyph.u1 = static_cast<float>(p.x + p.w) / kAtlasWidth;
        p.glyph.v0 = static_cast<float>(p.y) / static_cast<float>(height);
        p.glyph.v1 = static_cast<float>(p.y + p.h) / static_cast<float>(height);
    }

    std::vector<rs::bakedfont::Kern> kerns;
    // Both orders of a pair are asked for, as kerning AV differs from VA.
    for (const Placed& a : placed)
        for (const Placed& b : placed) {
            if (a.glyph.codePoint > 126 || b.glyph.codePoint > 126) continue;  // the pairs that matter: ASCII
            const int k = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a.glyph.codePoint),
                                                        static_cast<int>(b.glyph.codePoint));
            if (k != 0) kerns.push_back({a.glyph.codePoint, b.glyph.codePoint, static_cast<float>(k) * scale});
        }

    rs::bakedfont::Header header{};
    std::memcpy(header.magic, rs::bakedfont::kMagic, sizeof header.magic);
    header.width = kAtlasWidth;
    header.height = static_cast<uint32_t>(height);
    header.glyphCount = static_cast<uint32_t>(placed.size());
    header.kernCount = static_cast<uint32_t>(kerns.size());
    header.bakedHeight = kBakedHeight;
    header.ascent = static_cast<float>(asc) * scale;
    // The font gives the descent as a negative number; the header holds it as a positive depth.
    header.descent = static_cast<float>(-desc) * scale;
    header.lineHeight = static_cast<float>(asc - desc + gap) * scale;

    // The blob is the header, the glyphs, the kerning pairs, then one byte per pixel. Each pixel
    // byte is the difference from its guess modulo 256: pixel 3 with guess 5 is stored as 254, and
    // 5 + 254 wraps back to 3.
    std::vector<unsigned char> out;
    append(out, header);
    for (const Placed& p : placed) append(out, p.glyph);
    for (const auto& k : kerns) append(out, k);
    // Guessed from the plain values, which the reader has made again by then.
    for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y)
        for (uint32_t x = 0; x < static_cast<uint32_t>(kAtlasWidth); ++x)
            out.push_back(static_cast<unsigned char>(pixels[static_cast<size_t>(y) * kAtlasWidth + x] -
                                                     rs::bakedfont::guess(pixels.data(), kAtlasWidth, x, y)));
    return out;
}

std::string asSource(const std::vector<unsigned char>& blob) {
    std::string s =
        "// Made by tools/fontbake at build time; not edited by hand.\n"
        "#include \"platform/render/gl/FontAtlas.h\"\n\n"
        "namespace rs {\nnamespace {\nalignas(4) const unsigned char kBakedFont[] = {\n";
    char num[8];
    for (size_t i = 0; i < blob.size(); ++i) {
        std::snprintf(num, sizeof num, "%u,", blob[i]);
        s += num;
        if (i % 32 == 31) s += '\n';
    }
    s += "};\n}  // namespace\n\nstd::span<const unsigned char> bakedFontAtlas() { return kBakedFont; }\n\n}  // "
         "namespace rs\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontbake FONT.ttf OUT.cpp [TEXT_FILE...]\n");
        return 2;
    }
    try {
        std::set<uint32_t> codePoints;
        for (uint32_t c = 32; c < 127; ++c) codePoints.insert(c);
        for (int i = 3; i < argc; ++i) collectCodePoints(readFile(argv[i]), codePoints);
        // All the baking is done before the output is touched, so bad input leaves the old file in
        // place.
        const std::string source = asSource(bake(readFile(argv[1]), codePoints));

        const std::string outPath = argv[2];
        std::FILE* old = std::fopen(outPath.c_str(), "rb");
        if (old) {
            std::fclose(old);
            const std::vector<unsigned char> before = readFile(outPath);
            if (std::string(before.begin(), before.end()) == source) return 0;
        }
        const std::string tmp = outPath + ".tmp";
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        // fclose counts as part of the write, since buffered bytes may fail to reach the disk only
        // then. Writing beside the target and renaming keeps a half-written source from ever
        // bearing its name.
        if (!f || std::fwrite(source.data(), 1, source.size(), f) != source.size() || std::fclose(f) != 0)
            throw std::runtime_error("cannot write " + tmp);
        if (std::rename(tmp.c_str(), outPath.c_str()) != 0) throw std::runtime_error("cannot write " + outPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fontbake: %s\n", e.what());
        return 1;
    }
    return 0;
}
