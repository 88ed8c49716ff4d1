#include <gtest/gtest.h>

#include <vector>

#include "stage3/Stage3Fixture.h"

using namespace rs;

// The first call breaks the piece off: one body, one push, untagged at once,
// gone 3 s later; further calls add nothing. Until it goes it is still a
// child of its shell, but no longer an attached piece.
TEST(RockPart, DisappearActsOnlyOnce) {
    test::Stage3Fixture f;
    GameObject& piece = f.fragment({0, 0.2f, 0});
    Ref<GameObject> ref(piece);
    RockPart* part = piece.getComponent<RockPart>();
    f.tick();

    part->Disappear();
    EXPECT_TRUE(part->done);
    EXPECT_EQ(piece.tag(), "Untagged");  // within the call
    part->Disappear();
    part->Disappear();
    std::vector<RigidBody*> bodies;
    piece.getComponents(bodies);
    EXPECT_EQ(bodies.size(), 1u);

    // 3 s of scaled time at 0.02 s a frame; a second timer would not change
    // this, so also check the piece is not destroyed early by a stray one.
    for (int i = 0; i < 145; ++i) {
        f.tick();
        ASSERT_TRUE(ref) << "gone after frame " << i;
        EXPECT_EQ(f.shell().childCount(), 1);
        EXPECT_EQ(f.attached(), 0);
    }
    f.tick(10);
    EXPECT_FALSE(ref);
    EXPECT_EQ(f.shell().childCount(), 0);
}

// Half time: the 3 s are scaled seconds.
TEST(RockPart, FallingPieceGoesAfterThreeScaledSeconds) {
    test::Stage3Fixture f;
    Ref<GameObject> ref(f.fragment({0, 0.2f, 0}));
    f.tick();
    f.world->time().setTimeScale(0.5f);
    ref->getComponent<RockPart>()->Disappear();
    f.tick(295);  // 2.95 scaled seconds
    EXPECT_TRUE(ref);
    f.tick(10);
    EXPECT_FALSE(ref);
}
