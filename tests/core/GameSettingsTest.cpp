#include <gtest/gtest.h>

#include "core/GameSettings.h"

namespace rs {
namespace {

TEST(GameSettings, StrengthClassAtBetweenAndAboveThresholds) {
    GameSettings s;
    s.ForceValues = {0.3f, 0.6f, 1.0f};
    struct Case {
        float charge;
        int cls;
    };
    const Case cases[] = {
        {0.0f, 0},  {0.3f, 0},  // at a threshold: that threshold's class
        {0.31f, 1}, {0.45f, 1}, {0.6f, 1}, {0.61f, 2},
        {1.0f, 2},  {1.01f, 0}, {5.0f, 0},  // above every threshold: the weakest, not the last
        {-1.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(s.StrengthClass(c.charge), c.cls) << c.charge;
}

TEST(GameSettings, StrengthClassScansFromTheFirstEntry) {
    GameSettings s;
    // Out of order: the first entry that holds wins.
    s.ForceValues = {0.8f, 0.2f, 1.0f};
    EXPECT_EQ(s.StrengthClass(0.1f), 0);
    EXPECT_EQ(s.StrengthClass(0.9f), 2);
    s.ForceValues.clear();
    EXPECT_EQ(s.StrengthClass(0.5f), 0);
}

}  // namespace
}  // namespace rs
