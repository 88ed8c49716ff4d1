// A piece's hull taken from one remembered for its mesh must be the very shape
// Bullet's own build gives, bit for bit: recorded games replay on it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/math/Random.h"
#include "platform/physics/bullet/HullCache.h"
#include "scene/meshes/RockMeshes.h"

using namespace rs;

namespace {

// Stricter than ==, which takes 0.0 and -0.0 as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult sameShape(const btConvexHullShape& got, const btConvexHullShape& want) {
    // Checked first so that the loop below never reads past the shorter list. Corners are then
    // compared index by index, so the same corners in another order also fail.
    if (got.getNumPoints() != want.getNumPoints())
        return ::testing::AssertionFailure() << got.getNumPoints() << " corners, want " << want.getNumPoints();
    for (int i = 0; i < got.getNumPoints(); ++i)
        for (int k = 0; k < 3; ++k)
            if (!sameBits(got.getUnscaledPoints()[i][k], want.getUnscaledPoints()[i][k]))
                return ::testing::AssertionFailure() << "corner " << i << " differs";
    if (!sameBits(got.getMargin(), want.getMargin())) return ::testing::AssertionFailure() << "margin differs";
    // Bullet keeps a hull's local bounds cached apart from its corners, so stale bounds would show
    // here even when every corner agrees.
    btVector3 gMin, gMax, wMin, wMax;
    got.getAabb(btTransform::getIdentity(), gMin, gMax);
    want.getAabb(btTransform::getIdentity(), wMin, wMax);
    for (int k = 0; k < 3; ++k)
        if (!sameBits(gMin[k], wMin[k]) || !sameBits(gMax[k], wMax[k]))
            return ::testing::AssertionFailure() << "bounds differ";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(HullCache, EveryPieceAtEverySizeIsTheShapeOfAFullBuild) {
    Random rng(7);
    std::vector<std::shared_ptr<Mesh>> meshes;
    // The meshes are made once and used in every round, so each is hulled 60 x 4 = 240 times at
    // changing sizes and the cache has something to reuse.
    for (int i = 0; i < 4; ++i) meshes.push_back(stonegen::makeShard(rng, "shard"));
    const stonegen::Stone stone = stonegen::makeStone(rng, {0.5f, 0.4f, 0.45f}, 14, 6, 0.1f, "stone");
    for (const stonegen::Piece& p : stone.pieces) meshes.push_back(p.mesh);
    meshes.push_back(stonegen::makeNugget(rng, "nugget"));

    HullCache cache;
    int checked = 0;
    for (int round = 0; round < 60; ++round)
        for (const auto& mesh : meshes) {
            const float s = rng.range(0.1f, 1.4f);
            // Uniform, stretched, mirrored and tiny scales alike.
            const Vec3 scales[] = {{s, s, s}, {s, 1.3f * s, 0.7f * s}, {-s, s, s}, {1e-3f * s, 1e-3f * s, 1e-3f * s}};
            for (Vec3 scale : scales) {
                // The reference is built from scratch for the same mesh and scale, without going
                // through the cache object.
                ASSERT_TRUE(sameShape(*cache.hullFor(mesh, scale), *HullCache::buildInFull(*mesh, scale)))
                    << "mesh " << mesh->name << " round " << round << " scale " << scale.x << " " << scale.y << " "
                    << scale.z;
                ++checked;
            }
        }
    // A cache that built every hull in full would pass all the comparisons above; the counters
    // show that the remembered path really ran.
    EXPECT_GT(cache.reusedBuilds(), cache.fullBuilds()) << "most pieces come from a remembered hull";
    // Each call must count as exactly one of the two kinds.
    EXPECT_EQ(cache.reusedBuilds() + cache.fullBuilds(), static_cast<size_t>(checked));
}

TEST(HullCache, AChangedMeshIsHulledAfresh) {
    Random rng(3);
    HullCache cache;
    auto mesh = stonegen::makeShard(rng, "shard");
    const Vec3 one{1, 1, 1};
    // The result is dropped; the call only gives the cache an older shape to remember for this
    // mesh.
    cache.hullFor(mesh, one);
    // Filled anew with another shape: the old corners must not come back.
    *mesh = *stonegen::makeShard(rng, "other");
    mesh->markChanged();
    mesh->markChanged();
    // The mesh is still the same object at the same address, so a cache that went by the pointer
    // alone would hand back the old corners.
    EXPECT_TRUE(sameShape(*cache.hullFor(mesh, one), *HullCache::buildInFull(*mesh, one)));
}

TEST(HullCache, ARecycledHullComesBackAsANewOne) {
    Random rng(11);
    HullCache cache;
    auto big = stonegen::makeNugget(rng, "nugget");
    auto small = stonegen::makeShard(rng, "shard");
    // Held by its base type because recycle() takes shapes of any kind.
    std::unique_ptr<btCollisionShape> used = cache.hullFor(big, {0.9f, 0.9f, 0.9f});
    // What its last piece left on it.
    int owner = 0;
    used->setUserPointer(&owner);
    used->setMargin(0.3f);
    // Kept for comparison only, since recycle() empties the pointer it is given.
    const btCollisionShape* address = used.get();
    cache.recycle(used);
    EXPECT_EQ(used, nullptr);
    const Vec3 scale{0.2f, 0.2f, 0.2f};
    std::unique_ptr<btConvexHullShape> again = cache.hullFor(small, scale);
    EXPECT_EQ(again.get(), address) << "the spare is used, not a new one";
    EXPECT_EQ(again->getUserPointer(), nullptr);
    // Covers the rest of what must not linger: the larger hull's corners and bounds, and the
    // margin of 0.3 set above.
    EXPECT_TRUE(sameShape(*again, *HullCache::buildInFull(*small, scale)));
    // Shapes of other kinds are simply deleted.
    std::unique_ptr<btCollisionShape> box = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    cache.recycle(box);
    EXPECT_EQ(box, nullptr);
}
