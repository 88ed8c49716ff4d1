/*
 * Checks that an empty world can be built and ticked once.
 */
#include <gtest/gtest.h>
#include "platform/scene/World.h"
TEST(Smoke, Builds) { rs::World w; w.tick(0.016f); }
