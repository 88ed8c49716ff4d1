#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "scene/GameScene.h"

namespace rs {
namespace {

// Shavings that leave the drill's plate land on the bench beside it, or past
// the bench's back edge on the floor, and lie there for good, as they lie on
// the plate: nothing sinks through the set, and the pieces' own check keeps them.
TEST(Workshop, ShavingsOffThePlateRestOnTheBenchAndTheFloor) {
    World world({}, 3);
    registerGameScene(world, "");
    world.loadSceneNow(0);
    instanceOf<GameController>(world)->setEnabled(false);
    struct Case {
        Vec3 from;
        float restsAt;  // height
    };
    const Case cases[] = {
        {{0.6f, -0.95f, -4.6f}, -1.026f},  // beside the plate's right edge, on the bench
        {{-1.2f, -0.95f, -6.4f}, -3.49f},  // past the bench's back edge, on the floor
    };
    std::vector<Ref<GameObject>> pieces;
    for (const Case& c : cases) {
        GameObject& p = world.instantiate("Ring_Particle_2");
        p.transform().setPosition(c.from);
        pieces.emplace_back(&p);
    }
    for (int i = 0; i < 60 * 7; ++i) world.tick(1.0f / 60);  // past two of the pieces' checks
    for (size_t i = 0; i < pieces.size(); ++i) {
        ASSERT_TRUE(pieces[i]) << "a piece lying on the set is never alone";
        const Vec3 at = pieces[i]->transform().position();
        EXPECT_TRUE(pieces[i]->getComponent<RigidBody>()->backend()->frozen);
        EXPECT_GT(at.y, cases[i].restsAt) << "not in the wood";
        EXPECT_LT(at.y, cases[i].restsAt + 0.02f) << "nor above it";
        // A ray aimed past the piece goes through the bench and the floor.
        for (const RaycastHit& hit : world.physics().raycastAll({at + Vec3{0.05f, 2, 0}, {0, -1, 0}}, 10))
            EXPECT_EQ(hit.gameObject->name().find("Solid"), std::string::npos) << hit.gameObject->name();
    }
}

}  // namespace
}  // namespace rs
