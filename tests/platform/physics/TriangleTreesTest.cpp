#include <memory>

#include "PhysicsFixture.h"
#include "platform/physics/bullet/BulletBackend.h"
#include "platform/scene/GameObject.h"

using namespace rs;
using rs::test::PhysicsWorld;

namespace {

class TriangleTreesTest : public PhysicsWorld {
protected:
    // A tent over 2 x 2 in the xz plane: its ridge runs along z at x = 0, height 1.
    // The last corner is on no triangle, so it is in nobody's bounds.
    static std::shared_ptr<Mesh> tent() {
        auto m = std::make_shared<Mesh>();
        m->positions = {{-1, 0, -1}, {-1, 0, 1}, {0, 1, 1}, {0, 1, -1}, {1, 0, 1}, {1, 0, -1}, {5, 5, 5}};
        m->submeshes = {{0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5}};
        m->markChanged();
        return m;
    }
    GameObject& still(const std::shared_ptr<Mesh>& mesh, Vec3 at, float scale = 1) {
        GameObject& g = w.createObject("Tent");
        g.transform().setPosition(at);
        g.transform().setLocalScale({scale, scale, scale});
        g.addComponent<MeshCollider>().setSharedMesh(mesh);
        return g;
    }
    // Height of the surface under a point, from a ray straight down.
    float heightAt(Vec3 p) {
        RaycastHit hit;
        EXPECT_TRUE(physics().raycast({p + Vec3{0, 10, 0}, {0, -1, 0}}, 20, hit));
        return p.y + 10 - hit.distance;
    }
    size_t builds() { return physics().backend().trees.builds(); }
};

}  // namespace

TEST_F(TriangleTreesTest, AMeshMadeAgainAtTheSameScaleTakesItsTreeAndHitsTheSame) {
    auto mesh = tent();
    GameObject& first = still(mesh, {0, 0, 0}, 2);
    steps(1);
    ASSERT_EQ(builds(), 1u);
    const float ridge = heightAt({0.2f, 0, 0.5f});
    EXPECT_NEAR(ridge, 1.8f, 1e-4f);

    // As the next round's scene: the object goes and another like it comes.
    w.destroy(first);
    steps(1);
    GameObject& again = still(mesh, {0, 0, 0}, 2);
    steps(1);
    EXPECT_EQ(builds(), 1u) << "the tree was kept";
    EXPECT_FLOAT_EQ(heightAt({0.2f, 0, 0.5f}), ridge);

    // Its bounds are the ones Bullet finds on its own.
    const Collider::Backend& made = *again.getComponent<MeshCollider>()->backend();
    const btCollisionShape& shape = *made.shape;
    btVector3 lo, hi, ownLo, ownHi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    btTriangleIndexVertexArray plain;
    plain.addIndexedMesh(made.meshArrays->getIndexedMeshArray()[0], PHY_INTEGER);
    btBvhTriangleMeshShape own(&plain, true, true);
    own.getAabb(btTransform::getIdentity(), ownLo, ownHi);
    EXPECT_EQ(lo, ownLo);
    EXPECT_EQ(hi, ownHi);
}

TEST_F(TriangleTreesTest, AChangedMeshOrAnotherScaleGetsATreeOfItsOwn) {
    auto mesh = tent();
    GameObject& g = still(mesh, {0, 0, 0});
    steps(1);
    EXPECT_NEAR(heightAt({0.5f, 0, 0}), 0.5f, 1e-4f);

    // A scale that changes every frame, as the gem's while it is seated.
    for (float s : {1.5f, 2.0f, 2.5f}) {
        g.transform().setLocalScale({s, s, s});
        steps(1);
        EXPECT_NEAR(heightAt({0.5f, 0, 0}), s - 0.5f, 1e-4f) << s;
    }
    EXPECT_EQ(builds(), 4u);

    // New corners: the ridge raised to 3 at scale 2.5.
    mesh->positions[2].y = mesh->positions[3].y = 1.2f;
    mesh->markChanged();
    steps(1);
    EXPECT_EQ(builds(), 5u);
    EXPECT_NEAR(heightAt({0, 0, 0}), 3.0f, 1e-4f);
}
