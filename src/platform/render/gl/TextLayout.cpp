/*
 * Turns a text into glyph quads: layout picks the scale k, has the string split into byte ranges
 * in lines_, then moves a pen along each range. measure, wrap and the pen must add up advances and
 * kerning alike, or lines would sit off their anchor. Each wrap replaces lines_, so the last one
 * decides what is drawn.
 */
#include "platform/render/gl/TextLayout.h"

#include "platform/render/Text.h"
#include "platform/render/gl/FontAtlas.h"

namespace rs {

float TextLayout::measure(std::string_view s, size_t begin, size_t end, float k, const FontMetrics& font) {
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = begin; i < end;) {
        const uint32_t cp = FontAtlas::nextCodePoint(s, i);
        w += (font.glyph(cp).advance + (prev ? font.kerning(prev, cp) : 0)) * k;
        prev = cp;
    }
    return w;
}

void TextLayout::wrap(std::string_view s, float k, float maxW, const FontMetrics& font) {
    // Lines: explicit breaks, and word wrap where a line grows past maxW.
    lines_.clear();
    size_t lineBegin = 0, lastSpace = std::string_view::npos;
    float width = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const uint32_t cp = FontAtlas::nextCodePoint(s, i);
        if (cp == '\n') {
            lines_.push_back({lineBegin, at, width});
            lineBegin = i;
            width = 0;
            lastSpace = std::string_view::npos;
            prev = 0;
            continue;
        }
        const float adv = (font.glyph(cp).advance + (prev ? font.kerning(prev, cp) : 0)) * k;
        if (cp == ' ') lastSpace = at;
        // A space never forces a break, and a word with no space before it on its line runs on.
        // With 10 pixels per character, no kerning and maxW 40, "aa bb" reaches 50 at the last b:
        // the first line ends at byte 2, the next starts at byte 3.
        if (cp != ' ' && width + adv > maxW && lastSpace != std::string_view::npos) {
            lines_.push_back({lineBegin, lastSpace, measure(s, lineBegin, lastSpace, k, font)});
            lineBegin = lastSpace + 1;
            lastSpace = std::string_view::npos;
            // i is already past cp, so this width includes the current character.
            width = measure(s, lineBegin, i, k, font);
            prev = cp;
            continue;
        }
        width += adv;
        prev = cp;
    }
    lines_.push_back({lineBegin, s.size(), width});
}

void TextLayout::layout(const Text& t, float sw, float sh, const FontMetrics& font, std::vector<GlyphQuad>& out) {
    if (t.text.empty()) return;
    const std::string_view s = t.text;
    float k = t.heightFraction * sh / font.bakedHeight();
    const float maxW = t.maxWidthFraction * sw;
    if (t.shrinkToFit) {
        const float w = measure(s, 0, s.size(), k, font);
        // Width grows linearly with k, so one division is enough: 300 pixels into 200 scales k by
        // 2/3.
        if (w > maxW && w > 0) k *= maxW / w;
        lines_.clear();
        lines_.push_back({0, s.size(), measure(s, 0, s.size(), k, font)});
    } else {
        wrap(s, k, maxW, font);
    }
    const size_t lineCount = lines_.size();
    if (lineCount > 1) {
        // The narrowest width that still needs no more lines than the full width.
        float tooNarrow = 0, enough = maxW;
        // Twelve halvings narrow the gap to maxW / 4096, about 0.1 pixel for 400.
        for (int step = 0; step < 12; ++step) {
            const float w = 0.5f * (tooNarrow + enough);
            wrap(s, k, w, font);
            (lines_.size() > lineCount ? tooNarrow : enough) = w;
        }
        // The last trial may have been too narrow, so lines_ is rebuilt from the width known to
        // fit.
        wrap(s, k, enough, font);
    }
    uint32_t prev = 0;
    const float lineH = font.lineHeight() * k;
    const float blockH = lineH * static_cast<float>(lines_.size());
    const float cx = t.anchor.x * sw;
    // y points up and the block is centred on the anchor: two 30-pixel lines around 100 start at
    // 130.
    const float top = t.anchor.y * sh + blockH * 0.5f;
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& line = lines_[li];
        float pen = cx - line.width * t.align;
        const float baseline = top - font.ascent() * k - lineH * static_cast<float>(li);
        prev = 0;
        for (size_t i = line.begin; i < line.end;) {
            const uint32_t cp = FontAtlas::nextCodePoint(s, i);
            const FontMetrics::Glyph g = font.glyph(cp);
            if (prev) pen += font.kerning(prev, cp) * k;
            if (g.u1 > g.u0)
                out.push_back(
                    {pen + g.x0 * k, baseline + g.y0 * k, pen + g.x1 * k, baseline + g.y1 * k, g.u0, g.v1, g.u1, g.v0});
            pen += g.advance * k;
            prev = cp;
        }
    }
}

}  // namespace rs
