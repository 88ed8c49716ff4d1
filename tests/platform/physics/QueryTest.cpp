#include <algorithm>
#include <limits>
#include <memory>

#include "PhysicsFixture.h"
#include "platform/scene/GameObject.h"

using namespace rs;
using rs::test::PhysicsWorld;

namespace {

class Queries : public PhysicsWorld {
protected:
    // Two submeshes over a 2 x 2 square in the xz plane at y = 0, facing up:
    // triangles 0 and 1 make the -x half, triangles 2 and 3 the +x half.
    static std::shared_ptr<Mesh> square() {
        auto m = std::make_shared<Mesh>();
        // Corners 2 and 3 on the line x = 0 are shared by both halves.
        m->positions = {{-1, 0, -1}, {-1, 0, 1}, {0, 0, 1}, {0, 0, -1}, {1, 0, 1}, {1, 0, -1}};
        // The normals lean outwards at the two sides and point straight up in the middle, so a
        // blended normal shows where across the square the ray hit.
        m->normals = {{-1, 1, 0}, {-1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}};
        for (Vec3& n : m->normals) n = n.normalized();
        m->submeshes = {{0, 1, 2, 0, 2, 3}, {3, 2, 4, 3, 4, 5}};
        return m;
    }
    GameObject& meshObject(const std::string& name, std::shared_ptr<Mesh> mesh) {
        GameObject& g = w.createObject(name);
        g.addComponent<MeshCollider>().setSharedMesh(std::move(mesh));
        return g;
    }
};

TEST_F(Queries, RayOnAMeshGivesTriangleBarycentricAndTheSmoothedNormal) {
    auto mesh = square();
    GameObject& plate = meshObject("Plate", mesh);
    // With this place and scale the local point (-0.75, 0, 0.5) lies at (8.5, 1, 1) in the world.
    plate.transform().setPosition({10, 1, 0});
    plate.transform().setLocalScale({2, 1, 2});  // world square 4 x 4, x in [8, 12]

    struct Case {
        Vec3 local;  // hit point in mesh space
        int triangle;
    };
    const Case cases[] = {
        {{-0.75f, 0, 0.5f}, 0}, {{-0.25f, 0, -0.5f}, 1}, {{0.25f, 0, 0.5f}, 2}, {{0.75f, 0, -0.5f}, 3}};
    // Triangle numbers run on through the submeshes, so number 2 is the first of the second
    // submesh and its corners start at entry 6 of this list.
    const std::vector<uint32_t> tris = mesh->triangles();
    for (const Case& c : cases) {
        const Vec3 world = plate.transform().transformPoint(c.local);
        RaycastHit hit;
        // The ray starts 3 above the plate and points down, hence the distance of 3.
        ASSERT_TRUE(physics().raycast({world + Vec3{0, 3, 0}, {0, -1, 0}}, 10, hit));
        EXPECT_EQ(hit.triangleIndex, c.triangle);
        EXPECT_EQ(hit.collider, plate.getComponent<MeshCollider>());
        EXPECT_NEAR(hit.distance, 3, 1e-4f);
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
        const Vec3 b = hit.barycentric;
        EXPECT_NEAR(b.x + b.y + b.z, 1, 1e-5f);
        const Vec3 p0 = mesh->positions[tris[c.triangle * 3]];
        const Vec3 p1 = mesh->positions[tris[c.triangle * 3 + 1]];
        const Vec3 p2 = mesh->positions[tris[c.triangle * 3 + 2]];
        // The coordinates must weight the corners in the triangle's own order. For the first case
        // they are 0.25, 0.5 and 0.25, which gives x = -0.75 and z = 0.5 again.
        const Vec3 rebuilt = p0 * b.x + p1 * b.y + p2 * b.z;
        EXPECT_NEAR(rebuilt.x, c.local.x, 1e-4f);
        EXPECT_NEAR(rebuilt.z, c.local.z, 1e-4f);
        // The smoothed normal the game builds: the corner normals weighted by the coordinates.
        const Vec3 n0 = mesh->normals[tris[c.triangle * 3]];
        const Vec3 n1 = mesh->normals[tris[c.triangle * 3 + 1]];
        const Vec3 n2 = mesh->normals[tris[c.triangle * 3 + 2]];
        const Vec3 smooth = (n0 * b.x + n1 * b.y + n2 * b.z).normalized();
        // Across the square the normal leans from -x to +x with the x of the hit.
        const Vec3 expected = Vec3{c.local.x, 1, 0}.normalized();
        const float lean = c.local.x < 0 ? -1.0f : 1.0f;
        const float t = c.local.x < 0 ? c.local.x + 1 : c.local.x;  // 0..1 across the half
        const Vec3 corner = Vec3{lean, 1, 0}.normalized();
        const Vec3 mid = Vec3{0, 1, 0};
        // Worked out from x alone. At x = -0.75, t is 0.25, so the leaning corner counts 0.75 and
        // the upright middle 0.25, just as the barycentric weights add up.
        const Vec3 blend = (c.local.x < 0 ? corner * (1 - t) + mid * t : mid * (1 - t) + corner * t).normalized();
        (void)expected;
        EXPECT_NEAR(smooth.x, blend.x, 1e-4f);
        EXPECT_NEAR(smooth.y, blend.y, 1e-4f);
    }
}

TEST_F(Queries, MeshOnADynamicBodyIsAHullYetHitsStillNameTheirTriangle) {
    auto mesh = std::make_shared<Mesh>();
    // A unit cube, flat shaded: every face has its own four corners.
    const Vec3 c[8] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                       {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    for (const auto& f : faces) {
        // Each face adds four corners of its own, so its indices start at the count so far. Face f
        // gives triangles 2f and 2f + 1.
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        for (int k : f) mesh->positions.push_back(c[k]);
        mesh->submeshes[0].insert(mesh->submeshes[0].end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->recalculateNormals();
    GameObject& cube = meshObject("Cube", mesh);
    cube.transform().setPosition({0, 5, 0});
    cube.transform().setLocalScale({0.5f, 0.5f, 0.5f});
    // Without gravity the cube is still at y = 5 after the step, with its top at 5 + 0.25 = 5.25.
    body(cube, 1, false);
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{0.05f, 10, 0.05f}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.collider, cube.getComponent<MeshCollider>());
    EXPECT_NEAR(hit.point.y, 5.25f, 0.02f);  // the hull's thin margin
    // The ray goes down x = z, which is the diagonal shared by the two top triangles, so either
    // number is right.
    ASSERT_GE(hit.triangleIndex, 8);         // the top face: triangles 8 and 9
    EXPECT_LE(hit.triangleIndex, 9);
    EXPECT_NEAR(hit.barycentric.x + hit.barycentric.y + hit.barycentric.z, 1, 1e-5f);
}

TEST_F(Queries, RaycastAllReturnsEveryColliderOnTheLineNearestFirst) {
    GameObject& a = box("A", {2, 0, 0});
    GameObject& b = sphere("B", {5, 0, 0});
    body(b, 1, false);
    GameObject& c = box("C", {8, 0, 0});
    c.setLayer(8);
    physics().ignoreLayerCollision(0, 8);  // queries see every layer
    GameObject& mesh = meshObject("D", square());
    mesh.transform().setPosition({11, 0, 0});
    // The turn takes the square's upward normal to -x, so that it faces the ray.
    mesh.transform().setEulerAngles({0, 0, 90});  // stand the square across the line
    // The objects from here on must all be left out: a trigger, a disabled collider, an inactive
    // object, one beside the line and one past the limit of 20.
    box("Trigger", {3.5f, 0, 0}, {1, 1, 1}, true);
    box("Off", {6.5f, 0, 0}).getComponent<BoxCollider>()->setEnabled(false);
    box("Inactive", {7, 0, 0}).setActive(false);
    box("Aside", {4, 3, 0});
    box("Far", {30, 0, 0});

    const Ray ray{{0, 0, 0}, {1, 0, 0}};
    std::vector<RaycastHit> hits = physics().raycastAll(ray, 20);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].gameObject, &a);
    EXPECT_EQ(hits[1].gameObject, &b);
    EXPECT_EQ(hits[2].gameObject, &c);
    EXPECT_EQ(hits[3].gameObject, &mesh);
    // Centres less the half size: 2 - 0.5, 5 - 0.5 and 8 - 0.5. The flat square is hit at its own
    // x of 11.
    const float near[] = {1.5f, 4.5f, 7.5f, 11};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].distance, near[i], 1e-3f) << i;
        EXPECT_NEAR(hits[i].point.x, near[i], 1e-3f) << i;
        EXPECT_NEAR(hits[i].normal.x, -1, 1e-3f) << i;
    }
    // A box has no triangles to name, so the index is -1.
    EXPECT_EQ(hits[0].triangleIndex, -1);
    EXPECT_GE(hits[3].triangleIndex, 0);

    RaycastHit first;
    ASSERT_TRUE(physics().raycast(ray, 20, first));
    EXPECT_EQ(first.gameObject, &a);
    // The distance limit cuts the line.
    EXPECT_EQ(physics().raycastAll(ray, 5).size(), 2u);
    // The nearest face is at 1.5, just out of reach of 1.4.
    EXPECT_FALSE(physics().raycast(ray, 1.4f, first));
    EXPECT_TRUE(physics().raycastAll({{0, 0, 0}, {-1, 0, 0}}, 20).empty());
}

TEST_F(Queries, OverlapSphereCountsEveryColliderItTouchesTheCallersOwnIncluded) {
    GameObject& self = sphere("Self", {0, 0, 0}, 0.5f);
    body(self, 1, false);
    box("Near", {1.2f, 0, 0}, {1, 1, 1});
    GameObject& trig = box("Trigger", {0, 1.2f, 0}, {1, 1, 1}, true);
    trig.setLayer(8);
    physics().ignoreLayerCollision(0, 8);
    box("Far", {5, 0, 0});
    box("Inactive", {0, -1, 0}).setActive(false);

    struct Case {
        Vec3 centre;
        float radius;
        size_t count;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.1f, 1},  // only the caller's own sphere
        {{0, 0, 0}, 0.8f, 3},  // own, the box beside it and the trigger above
        {{0, 0, 0}, 10, 4},    // everything active
        {{3, 3, 3}, 0.5f, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Collider*> found = physics().overlapSphere(c.centre, c.radius);
        EXPECT_EQ(found.size(), c.count) << c.radius;
        // The physics' own list holds the same, and so does the count.
        EXPECT_EQ(physics().overlapping(c.centre, c.radius), found) << c.radius;
        EXPECT_EQ(physics().overlapSphereCount(c.centre, c.radius), c.count) << c.radius;
        // Counting stops at what was asked for, never short of it.
        for (size_t enough : {size_t{1}, size_t{2}, size_t{3}, size_t{5}})
            EXPECT_EQ(physics().overlapSphereCount(c.centre, c.radius, enough), std::min(enough, c.count)) << c.radius;
        if (c.count) {
            EXPECT_NE(std::find(found.begin(), found.end(), self.getComponent<SphereCollider>()), found.end());
        }
    }
    steps(1);
    EXPECT_EQ(physics().overlapSphere({0, 0, 0}, 0.8f).size(), 3u);

    // A child collider of a body is found as itself, apart from its siblings.
    GameObject& cart = sphere("Cart", {0, 0, 10}, 0.5f);
    body(cart, 1, false);
    GameObject& wheel = box("Wheel", {1, 0, 10}, {0.4f, 0.4f, 0.4f}, false, &cart.transform());
    steps(1);
    const std::vector<Collider*> atWheel = physics().overlapSphere({1.1f, 0, 10}, 0.2f);
    ASSERT_EQ(atWheel.size(), 1u);
    EXPECT_EQ(atWheel[0], wheel.getComponent<BoxCollider>());
    EXPECT_EQ(physics().overlapSphere({0.6f, 0, 10}, 0.5f).size(), 2u);
}

}  // namespace

namespace {

TEST_F(Queries, UnlimitedRaysKeepPreciseHitPoints) {
    GameObject& gem = sphere("Gem", {0.3f, 1.2f, -7.5f}, 0.25f);
    RaycastHit hit;
    // The gem's near side is at -7.5 - 0.25 = -7.75, which is 12.25 from the start. Bullet reports
    // hits as a fraction of the ray's length, here about 0.000012, yet the point must be right to
    // a millimetre.
    ASSERT_TRUE(physics().raycast({{0.3f, 1.2f, -20}, {0, 0, 1}}, 1e6f, hit));
    EXPECT_EQ(hit.gameObject, &gem);
    EXPECT_NEAR(hit.distance, 12.25f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -7.75f, 1e-3f);
    // An endless ray has no finite end point to hand to Bullet, but must give the same hit.
    ASSERT_TRUE(physics().raycast({{0.3f, 1.2f, -20}, {0, 0, 1}}, std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(hit.point.z, -7.75f, 1e-3f);
    // Bad input finds nothing rather than something wrong.
    EXPECT_FALSE(physics().raycast({{0, 0, 0}, {0, 0, 0}}, 10, hit));
    EXPECT_FALSE(physics().raycast({{0.3f, 1.2f, -20}, {0, 0, 1}}, -1, hit));
    // Comparisons with NaN are false, so a check for a distance below zero would not catch this
    // one.
    EXPECT_FALSE(physics().raycast({{0.3f, 1.2f, -20}, {0, 0, 1}}, std::numeric_limits<float>::quiet_NaN(), hit));
}

}  // namespace

namespace {

// Scenery that only holds things up: rays go on to what lies behind it, while
// the overlap queries (a shaving's check for neighbours) still find it.
TEST_F(Queries, RaysPassThroughWhatIsNoRayTarget) {
    GameObject& bench = box("Bench", {0, -0.5f, 0}, {4, 1, 4});
    bench.getComponent<BoxCollider>()->setRayTarget(false);
    GameObject& floor = box("Floor", {0, -3, 0}, {4, 1, 4});
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({{0, 5, 0}, {0, -1, 0}}, 20, hit));
    EXPECT_EQ(hit.gameObject, &floor);
    const std::vector<RaycastHit> all = physics().raycastAll({{0, 5, 0}, {0, -1, 0}}, 20);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].gameObject, &floor);
    EXPECT_FALSE(physics().raycast({{0, 5, 0}, {0, -1, 0}}, 6, hit)) << "the floor lies beyond this reach";
    const std::vector<Collider*> near = physics().overlapSphere({0, 0.05f, 0}, 0.1f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], bench.getComponent<BoxCollider>());
}

}  // namespace
