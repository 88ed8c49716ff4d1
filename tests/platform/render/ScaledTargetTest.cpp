// A multisampled frame drawn at a fraction of its largest size lands on the
// canvas at its own size, the rest of the canvas left alone; without samples,
// or when a frame goes without them, it is drawn on the canvas itself.
#ifdef RINGSMITH_HAS_WINDOW
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/OffscreenGl.h"
#include "platform/render/gl/ScaledTarget.h"
#include "platform/render/gl/Screenshot.h"

namespace rs {
namespace {

constexpr int kW = 40, kH = 64;

struct Case {
    int samples;
    int width, height;  // of the frame
    bool firstMultisampled, multisampled;
};

class ScaledTarget : public ::testing::TestWithParam<Case> {};

TEST_P(ScaledTarget, ResolvesTheFrameIntoTheCanvasCorner) {
    test::OffscreenGl gl;
    if (const std::string why = gl.open(kW, kH); !why.empty()) GTEST_SKIP() << why;
    const Case c = GetParam();
    rs::ScaledTarget target(c.samples, gl.framebuffer(), GL_RGBA8);
    target.reserve(kW, kH);
    // The canvas before the frame: blue all over.
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Two frames, as a step of the scale or the samples between them would: the second is the one seen.
    for (const float green : {0.5f, 1.0f}) {
        target.begin(c.width, c.height, green < 1 ? c.firstMultisampled : c.multisampled);
        glClearColor(1, green, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target.finish();
    }
    const std::vector<uint8_t> px = readFramebuffer(kW, kH);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const auto rgb = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return std::vector<int>{px[i], px[i + 1], px[i + 2]};
    };
    const std::vector<int> yellow{255, 255, 0}, blue{0, 0, 255};
    EXPECT_EQ(rgb(0, 0), yellow);
    EXPECT_EQ(rgb(c.width - 1, c.height - 1), yellow);
    if (c.width < kW) {
        EXPECT_EQ(rgb(c.width, 0), blue) << "right of the frame";
    }
    if (c.height < kH) {
        EXPECT_EQ(rgb(0, c.height), blue) << "above the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, ScaledTarget,
                         ::testing::Values(Case{4, kW, kH, true, true}, Case{4, kW / 2, kH * 3 / 4, true, true},
                                           Case{4, 1, 1, true, true}, Case{0, kW, kH, true, true},
                                           Case{4, kW, kH, true, false}, Case{4, kW, kH, false, true}));

}  // namespace
}  // namespace rs
#endif
