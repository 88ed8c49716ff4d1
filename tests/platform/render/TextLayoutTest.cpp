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

void setUp(Text& t, const char* s, float maxWidthFraction = 1) {
    t.text = s;
    t.anchor = {0.5f, 0.5f};
    t.heightFraction = 0.01f;
    t.maxWidthFraction = maxWidthFraction;
}

TEST(TextLayout, CentresEachLineAndStacksLinesAroundTheAnchor) {
    const BoxFont font;
    TextLayout layout;
    std::vector<GlyphQuad> quads;
    Text text;
    setUp(text, "ab\nc");
    layout.layout(text, 1000, 1000, font, quads);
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
    const BoxFont font;
    TextLayout layout;
    struct Case {
        const char* text;
        float maxWidthFraction;
        size_t lines;
    } cases[] = {{"aa bb cc", 1, 1}, {"aa bb cc", 0.055f, 2}, {"aa bb cc", 0.025f, 3}, {"aaaaaa", 0.025f, 1}};
    for (const Case& c : cases) {
        std::vector<GlyphQuad> quads;
        Text text;
        setUp(text, c.text, c.maxWidthFraction);
        layout.layout(text, 1000, 1000, font, quads);
        std::vector<float> rows;
        for (const GlyphQuad& q : quads)
            if (rows.empty() || rows.back() != q.y0) rows.push_back(q.y0);
        EXPECT_EQ(rows.size(), c.lines) << c.text << " at " << c.maxWidthFraction;
        size_t letters = 0;
        for (const char* p = c.text; *p; ++p) letters += *p != ' ';
        EXPECT_EQ(quads.size(), letters) << c.text;
    }
}

// Wrapped lines share the words evenly: a short last word is not left alone
// while the line above runs to the full width.
TEST(TextLayout, WrappedLinesAreBalanced) {
    const BoxFont font;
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
        std::vector<GlyphQuad> quads;
        Text text;
        setUp(text, c.text, c.maxWidthFraction);
        layout.layout(text, 1000, 1000, font, quads);
        std::vector<float> rows, left, right;
        for (const GlyphQuad& q : quads) {
            if (rows.empty() || rows.back() != q.y0) {
                rows.push_back(q.y0);
                left.push_back(q.x0);
                right.push_back(q.x1);
            }
            right.back() = q.x1;
        }
        EXPECT_EQ(rows.size(), c.lines) << c.text;
        float widest = 0;
        for (size_t i = 0; i < rows.size(); ++i) widest = std::max(widest, right[i] - left[i]);
        EXPECT_FLOAT_EQ(widest, c.widestLine) << c.text;
    }
}

}  // namespace
}  // namespace rs
