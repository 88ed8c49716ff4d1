#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/Physics.h"
#include "stage4/Stage4Fixture.h"

using namespace rs;

namespace {

// Two triangles in two submeshes, each vertex with a normal of its own.
std::shared_ptr<Mesh> twoTriangles() {
    auto m = std::make_shared<Mesh>();
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    m->normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    m->submeshes = {{0, 1, 2}, {5, 3, 4}};
    return m;
}

}  // namespace

// The normal blends the hit triangle's vertex normals by the barycentric
// weights, counts triangles through the submeshes, and turns into world axes
// by rotation only. A hit on a collider without triangles keeps its own normal.
TEST(Level_4, MeshColliderNormalIsSmoothedAndInWorldAxes) {
    test::Stage4World f;
    GameObject& o = f.world->createObject("Mesh");
    o.transform().setPosition({10, -3, 2});
    o.transform().setLocalEulerAngles({0, 90, 0});
    o.transform().setLocalScale({3, 0.5f, 2});
    MeshCollider& mc = o.addComponent<MeshCollider>();
    mc.setSharedMesh(twoTriangles());
    RaycastHit hit;
    hit.collider = &mc;
    hit.gameObject = &o;
    hit.normal = {0, 1, 0};

    hit.triangleIndex = 0;
    hit.barycentric = {0.5f, 0.5f, 0};
    Vec3 n = Level_4::GetMeshColliderNormal(hit);
    Vec3 expected = Quat::euler(0, 90, 0) * Vec3{1, 1, 0}.normalized();
    EXPECT_NEAR(distance(n, expected), 0, 1e-5f);

    // Triangle 1 lives in the second submesh: vertices 5, 3, 4.
    hit.triangleIndex = 1;
    hit.barycentric = {0.2f, 0.3f, 0.5f};
    n = Level_4::GetMeshColliderNormal(hit);
    expected = Quat::euler(0, 90, 0) * Vec3{0.3f, 0.5f, -0.2f}.normalized();
    EXPECT_NEAR(distance(n, expected), 0, 1e-5f);
    EXPECT_NEAR(n.length(), 1, 1e-5f);

    SphereCollider& sc = f.world->createObject("Ball").addComponent<SphereCollider>();
    hit.collider = &sc;
    hit.normal = {0, 0, -1};
    EXPECT_EQ(Level_4::GetMeshColliderNormal(hit), (Vec3{0, 0, -1}));
}

// Through real ray hits: the smoothed normal on a sphere mesh points out from
// its centre, so the hit's triangle and weights agree with the mesh.
TEST(Level_4, MeshColliderNormalMatchesTheSurfaceAtRealHits) {
    test::Stage4World f;
    GameObject& ball = f.sphere("Ball", "gem", {0.3f, -0.2f, 4}, 1, true);
    ball.transform().setLocalEulerAngles({20, 35, 10});
    f.tick();
    int checked = 0;
    for (float x = -0.5f; x <= 0.5f; x += 0.25f)
        for (float y = -0.5f; y <= 0.5f; y += 0.25f) {
            const Ray ray{{0, 0, 0}, Vec3{x + 0.3f, y - 0.2f, 4}.normalized()};
            RaycastHit hit;
            ASSERT_TRUE(f.world->physics().raycast(ray, 100, hit));
            const Vec3 radial = (hit.point - ball.transform().position()).normalized();
            EXPECT_GT(dot(Level_4::GetMeshColliderNormal(hit), radial), 0.998f) << x << "," << y;
            ++checked;
        }
    EXPECT_EQ(checked, 25);
}

// Several gems on the ray: the brush goes to the one last in the query's
// order (nearest first, so the farthest), even behind another gem and dirt,
// facing into its surface; dust at 400.
TEST(Level_4, BrushGoesToTheLastGemHitInQueryOrder) {
    test::Stage4Fixture f;
    f.sphere("Dirt in front", "sphere", {0, 0, 1.5f}, 0.1f, false);
    f.sphere("Near gem", "gem", {0, 0, 2}, 0.3f, true);
    GameObject& far = f.sphere("Far gem", "gem", {0.05f, 0.1f, 3}, 0.5f, true);
    f.tick();
    f.press(f.fingerFor({300, 500}));
    f.tick();

    ASSERT_EQ(f.level->hits.size(), 3u);
    EXPECT_EQ(f.level->Exist(), 2);
    EXPECT_EQ(f.level->hits[2].gameObject, &far);
    const Vec3 p = f.brush->position();
    EXPECT_NEAR(distance(p, far.transform().position()), 0.5f, 0.01f);
    EXPECT_NEAR(distance(p, f.level->hits[2].point), 0, 1e-5f);
    const Vec3 inward = (far.transform().position() - p).normalized();
    EXPECT_GT(dot(f.brush->forward(), inward), 0.995f);
    EXPECT_GT(f.brush->up().y, 0.5f);  // up leans toward the controller's up
    EXPECT_EQ(f.dust->rate, 400.0f);
}

// Missing the gem: on another collider the brush lies on the first hit,
// facing along that hit's normal, with no dust; hitting nothing leaves it in
// place. Either way the sound fades.
TEST(Level_4, BrushOnTheFirstHitWhenTheGemIsMissed) {
    test::Stage4Fixture f;
    GameObject& box = f.world->createObject("Table");
    box.transform().setPosition({0, 0, 3});
    box.addComponent<BoxCollider>().setSize({1, 1, 1});
    f.sphere("Dirt", "sphere", {0, 0, 4}, 0.2f, false);
    f.tick();
    f.press(f.fingerFor({270, 480}));
    f.tick();
    ASSERT_EQ(f.level->hits.size(), 2u);  // the table, then the dirt behind it
    EXPECT_EQ(f.level->hits[0].gameObject, &box);
    EXPECT_EQ(f.level->Exist(), -1);
    EXPECT_NEAR(distance(f.brush->position(), {0, 0, 2.5f}), 0, 1e-3f);
    EXPECT_GT(dot(f.brush->forward(), {0, 0, 1}), 0.9999f);
    EXPECT_EQ(f.dust->rate, 0.0f);

    // Off the table: nothing under the finger.
    f.dust->rate = 5;
    const Vec3 before = f.brush->position();
    f.move(f.fingerFor({2, 958}));
    f.tick();
    EXPECT_TRUE(f.level->hits.empty());
    EXPECT_EQ(f.brush->position(), before);
    EXPECT_EQ(f.dust->rate, 0.0f);
}

// The sound level rises at 1/s to about 0.2 (volume 2x) while the brush is on
// the gem and fades at 1/s; with no finger the dust keeps its rate and the
// brush keeps spinning where it is.
TEST(Level_4, SoundRisesAndFadesDustKeepsItsRateWithoutAFinger) {
    test::Stage4Fixture f;
    f.sphere("Gem", "gem", {0, 0, 3}, 0.5f, true);
    f.tick();
    f.press(f.fingerFor({270, 480}));
    f.tick(5);
    EXPECT_NEAR(f.level->SoundFloat(), 0.1f, 1e-4f);
    EXPECT_NEAR(f.sound->volume(), 0.2f, 1e-4f);
    f.tick(20);
    EXPECT_GE(f.level->SoundFloat(), 0.2f);
    EXPECT_LE(f.level->SoundFloat(), 0.2f + f.kDt + 1e-5f);

    f.release(f.fingerFor({270, 480}));
    const Vec3 at = f.brush->position();
    const Quat spin0 = f.head->localRotation();
    f.tick();
    EXPECT_EQ(f.dust->rate, 400.0f);
    EXPECT_EQ(f.brush->position(), at);
    EXPECT_NEAR(angleBetween(f.head->localRotation(), spin0), 20.0f, 0.01f);  // -1000 deg/s
    f.tick(11);
    EXPECT_EQ(f.level->SoundFloat(), 0.0f);
    EXPECT_EQ(f.sound->volume(), 0.0f);
}

// The stage is done on the first frame its dirt holder is empty, finger or not.
TEST(Level_4, StageEndsOnTheFirstFrameWithNoDirtLeft) {
    for (bool finger : {false, true}) {
        test::Stage4Fixture f;
        if (finger) f.press({270, 100});
        f.tick(3);
        Transform& dirt = f.layer->child(0);
        f.world->destroy(dirt.child(0).gameObject());
        f.tick();
        EXPECT_FALSE(f.round->nextLevel);
        f.world->destroy(dirt.child(0).gameObject());
        f.tick();  // destroyed at this frame's end: still there during it
        EXPECT_FALSE(f.round->nextLevel);
        f.tick();
        EXPECT_TRUE(f.round->nextLevel) << finger;
        f.round->nextLevel = false;
        f.tick();
        EXPECT_TRUE(f.round->nextLevel);  // again on every such frame
    }
}

// With the gem gone (its polishing layer with it) the brush still spins and
// the stage counts as done: no dirt is left.
TEST(Level_4, WithoutAGemTheRestOfTheFrameStillRuns) {
    test::Stage4Fixture f;
    f.tick();
    f.world->destroy(f.gem->gameObject());
    f.tick();
    f.press(f.fingerFor({270, 480}));
    const Quat spin0 = f.head->localRotation();
    f.tick();
    EXPECT_NEAR(angleBetween(f.head->localRotation(), spin0), 20.0f, 0.01f);
    EXPECT_TRUE(f.round->nextLevel);
}

// The brush head's trigger takes every dirt piece it touches, and nothing else.
TEST(Polishing, TriggerRemovesDirtOnly) {
    test::Stage4World f;
    GameObject& head = f.world->createObject("Head");
    auto& trigger = head.addComponent<SphereCollider>();
    trigger.setRadius(0.1f);
    trigger.setTrigger(true);
    head.addComponent<RigidBody>().setKinematic(true);
    head.addComponent<Polishing>();
    Ref<GameObject> a(f.sphere("Dirt A", "sphere", {0.05f, 0, 0}, 0.02f, false));
    Ref<GameObject> b(f.sphere("Dirt B", "sphere", {1, 0, 0}, 0.02f, false));
    Ref<GameObject> gem(f.sphere("Gem", "gem", {0, -0.05f, 0}, 0.05f, true));
    f.tick(3);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(gem);
    head.transform().setPosition({0.95f, 0, 0});
    f.tick(3);
    EXPECT_FALSE(b);
    EXPECT_TRUE(gem);
}
