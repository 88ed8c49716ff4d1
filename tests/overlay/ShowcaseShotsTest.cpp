// Pictures of the rings kept, from the real renderer at phone sizes. Needs a
// display (Xvfb with Mesa is enough); set RINGSMITH_SHOTS_DIR to keep them.
#ifdef RINGSMITH_HAS_WINDOW
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "overlay/ShowcaseFixture.h"
#include "platform/render/OffscreenGl.h"

namespace rs {
namespace {

struct Size {
    int w, h;
};

// The share of a box's pixels that stand out from the backdrop at their own
// height (the backdrop runs from one colour at the top to another at the foot).
float drawnShare(const std::vector<uint8_t>& px, int w, int x0, int y0, int x1, int y1) {
    int drawn = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        for (int x = x0; x < x1; ++x, ++all) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(px[row + static_cast<size_t>(x) * 4 + c] - px[row + 4 + c]);
            drawn += d > 60;
        }
    }
    return all ? static_cast<float>(drawn) / static_cast<float>(all) : 0.0f;
}

TEST(ShowcaseShots, EveryRingIsDrawnAndHiddenOnesCostNoDraw) {
    const ShowcaseLooks looks = test::realLooks();
    for (const Size size : {Size{390, 844}, Size{360, 800}}) {
        test::OffscreenGl gl;
        if (const std::string why = gl.open(size.w, size.h); !why.empty()) GTEST_SKIP() << why;
        int drawsWithThree = 0;
        for (int rings : {0, 1, 2, 3, 1000}) {
            test::ShowcaseWorld s(looks, rings, size.w, size.h);
            std::vector<uint8_t> px = gl.draw(s.world);
            ASSERT_EQ(gl.error(), static_cast<GLenum>(GL_NO_ERROR));
            const std::string tag = std::to_string(size.w) + "x" + std::to_string(size.h) + "-" +
                                    std::to_string(rings) + (rings == 1 ? "-ring" : "-rings");
            if (const char* dir = std::getenv("RINGSMITH_SHOTS_DIR")) {
                EXPECT_TRUE(writePng(std::string(dir) + "/showcase-" + tag + ".png", size.w, size.h, px));
            }
            // Something stands out where each of the first rings is, and nothing with none.
            const RingShowcase& shelf = *s.shelf;
            for (int k = 0; k < std::max(1, std::min(rings, 4)); ++k) {
                const Vec2 c = shelf.cellCentre(k);
                const float r = 0.3f * shelf.cellWidth();
                const int y = static_cast<int>(c.y + 0.12f * shelf.cellHeight());
                const float share = drawnShare(px, size.w, static_cast<int>(c.x - r), y - static_cast<int>(r),
                                               static_cast<int>(c.x + r), y + static_cast<int>(r));
                if (rings == 0)
                    EXPECT_LT(share, 0.02f) << tag << ": no ring where the first would be";
                else
                    EXPECT_GT(share, 0.1f) << tag << ": ring " << k << " is drawn";
            }
            const int draws = gl.renderer().stats().drawCalls;
            if (rings == 3) drawsWithThree = draws;
            if (rings == 1000) {
                EXPECT_LE(draws, drawsWithThree + 8) << tag << ": a screenful of rings, not a thousand";
                s.drag({static_cast<float>(size.w) * 0.5f, static_cast<float>(size.h) * 0.3f}, 500, 20);
                s.tick(120);
                px = gl.draw(s.world);
                if (const char* dir = std::getenv("RINGSMITH_SHOTS_DIR")) {
                    EXPECT_TRUE(writePng(std::string(dir) + "/showcase-" + tag + "-scrolled.png", size.w, size.h, px));
                }
            }
        }
    }
}

}  // namespace
}  // namespace rs
#endif
