#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/Text.h"
#include "platform/render/gl/TextLayout.h"

namespace rs {
namespace {

// Every glyph a 10 x 10 box advancing 10; spaces draw nothing. One baked pixel
// per screen pixel on a 1000-pixel-high screen with heightFraction 0.01.
class BoxFont final : public FontMetrics {
public:
    Glyph glyph(uint32_t cp) const override {
        if (cp == ' ') return {0, 0, 0, 0, 0, 0, 0, 0, 10};
        return {0, 0, 1, 1, 0, 0, 10, 10, 10};
    }
    float kerning(uint32_t, uint32_t) const override { return 0; }
    float bakedHeight() const override { return 10; }
    float ascent() const override { return 8; }
    float lineHeight() const override { return 12; }
};

// Lays the text out about the centre of a 1000 x 1000 screen.
std::vector<GlyphQuad> layOut(TextLayout& layout, const char* s, float maxWidthFraction = 1) {
    static const BoxFont font;
    Text text;
    text.text = s;
    text.anchor = {0.5f, 0.5f};
    text.heightFraction = 0.01f;
    text.maxWidthFraction = maxWidthFraction;
    std::vector<GlyphQuad> quads;
    layout.layout(text, 1000, 1000, font, quads);
    return quads;
}

// One line of glyphs: its top and its left and right ends.
struct Row {
    float y0, left, right;
};

std::vector<Row> rowsOf(const std::vector<GlyphQuad>& quads) {
    std::vector<Row> rows;
    for (const GlyphQuad& q : quads) {
        if (rows.empty() || rows.back().y0 != q.y0) rows.push_back({q.y0, q.x0, q.x1});
        rows.back().right = q.x1;
    }
    return rows;
}

TEST(TextLayout, CentresEachLineAndStacksLinesAroundTheAnchor) {
    TextLayout layout;
    const std::vector<GlyphQuad> quads = layOut(layout, "ab\nc");
    ASSERT_EQ(quads.size(), 3u);
    // "ab" is 20 wide about x = 500; "c" is 10 wide.
    EXPECT_FLOAT_EQ(quads[0].x0, 490);
    EXPECT_FLOAT_EQ(quads[1].x0, 500);
    EXPECT_FLOAT_EQ(quads[2].x0, 495);
    // Two lines of 12 centred on y = 500 start at 512: baselines at 512 - ascent and 12 lower.
    EXPECT_FLOAT_EQ(quads[0].y0, 504);
    EXPECT_FLOAT_EQ(quads[2].y0, 492);
}

TEST(TextLayout, WrapsAtTheLastSpaceBeforeTheWidthAndDrawsNoSpace) {
    TextLayout layout;
    struct Case {
        const char* text;
        float maxWidthFraction;
        size_t lines;
    } cases[] = {{"aa bb cc", 1, 1}, {"aa bb cc", 0.055f, 2}, {"aa bb cc", 0.025f, 3}, {"aaaaaa", 0.025f, 1}};
    for (const Case& c : cases) {
        const std::vector<GlyphQuad> quads = layOut(layout, c.text, c.maxWidthFraction);
        EXPECT_EQ(rowsOf(quads).size(), c.lines) << c.text << " at " << c.maxWidthFraction;
        size_t letters = 0;
        for (const char* p = c.text; *p; ++p) letters += *p != ' ';
        EXPECT_EQ(quads.size(), letters) << c.text;
    }
}

// Wrapped lines share the words evenly: a short last word is not left alone
// while the line above runs to the full width.
TEST(TextLayout, WrappedLinesAreBalanced) {
    TextLayout layout;
    struct Case {
        const char* text;
        float maxWidthFraction;
        size_t lines;
        float widestLine;  // pixels
    } cases[] = {
        {"drag the gem into the ring", 0.25f, 2, 130},  // not "drag the gem into the" + "ring"
        {"aaaa bb cc dd ee", 0.15f, 2, 80},
        {"aa bb cc", 0.055f, 2, 50},
        {"aa bb cc dd ee ff", 0.075f, 3, 50},
    };
    for (const Case& c : cases) {
        const std::vector<Row> rows = rowsOf(layOut(layout, c.text, c.maxWidthFraction));
        EXPECT_EQ(rows.size(), c.lines) << c.text;
        float widest = 0;
        for (const Row& row : rows) widest = std::max(widest, row.right - row.left);
        EXPECT_FLOAT_EQ(widest, c.widestLine) << c.text;
    }
}

// Where the anchor sits along the line, and a long line made smaller to fit
// its width instead of wrapping: (text, align, shrink, left end, right end, glyph height).
TEST(TextLayout, AlignsOnTheAnchorAndShrinksALongLineToFit) {
    static const BoxFont font;
    const struct {
        const char* text;
        float align;
        bool shrink;
        float left, right, height;
    } cases[] = {
        {"abcd", 0.0f, false, 500, 540, 10},      // starts at the anchor
        {"abcd", 1.0f, false, 460, 500, 10},      // ends at the anchor
        {"abcd", 0.5f, true, 480, 520, 10},       // fits: left as it is
        {"abcdefghij", 1.0f, true, 450, 500, 5},  // 100 wide in 50: half the size, one line
        {"ab cd ef gh ij", 1.0f, true, 450, 500, 50.0f / 140 * 10},
    };
    for (const auto& c : cases) {
        Text text;
        text.text = c.text;
        text.anchor = {0.5f, 0.5f};
        text.heightFraction = 0.01f;
        text.maxWidthFraction = 0.05f;
        text.align = c.align;
        text.shrinkToFit = c.shrink;
        if (!c.shrink) text.maxWidthFraction = 1;
        TextLayout layout;
        std::vector<GlyphQuad> quads;
        layout.layout(text, 1000, 1000, font, quads);
        const std::vector<Row> rows = rowsOf(quads);
        ASSERT_EQ(rows.size(), 1u) << c.text;
        EXPECT_NEAR(rows[0].left, c.left, 1e-3) << c.text;
        EXPECT_NEAR(quads.back().x1, c.right, 1e-3) << c.text;
        EXPECT_NEAR(quads[0].y1 - quads[0].y0, c.height, 1e-3) << c.text;
    }
}

}  // namespace
}  // namespace rs
