/*
 * Builds each primitive shape, then checks its triangles against geometry known in advance. One
 * parameterized test runs the table of shapes through the same checks: matching array sizes,
 * indices in range, unit normals, winding that agrees with the normals and, for closed shapes, the
 * enclosed volume. The separate tests below cover what the table cannot: which way the open quad
 * and plane face, and how transform and append change a mesh in place. They share signedVolume,
 * which turns negative when a closed mesh is wound inside out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/geometry/MeshBuilder.h"

namespace rs {
namespace {

// Signed volume by the divergence theorem: positive when every face's
// cross(b - a, c - a) points outward, which is what the renderer culls by.
float signedVolume(const Mesh& m) {
    double v = 0;
    for (const auto& s : m.submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vec3 a = m.positions[s[i]], b = m.positions[s[i + 1]], c = m.positions[s[i + 2]];
            // Each triangle forms a tetrahedron with the origin, of signed volume a · (b × c) / 6.
            // Over a closed surface the parts outside the shape cancel, so the sum does not depend
            // on where the mesh stands. An open surface has no such guarantee.
            v += dot(a, cross(b, c)) / 6.0;
        }
    return static_cast<float>(v);
}

struct Case {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits or underscores, as GoogleTest requires.
    std::string name;
    std::function<std::shared_ptr<Mesh>()> make;
    float volume;     // expected enclosed volume, 0 for open surfaces
    // A fraction of the volume: the box's 1e-4 allows 6 ± 0.0006.
    float tolerance;  // relative
};

class MeshBuilderShapes : public ::testing::TestWithParam<Case> {};

TEST_P(MeshBuilderShapes, WellFormedAndFacingOut) {
    const Case& c = GetParam();
    const auto m = c.make();
    ASSERT_FALSE(m->positions.empty());
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uvs.size(), m->positions.size());
    ASSERT_GT(m->triangleCount(), 0u);
    for (const Vec3& n : m->normals) EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
    int facingIn = 0;
    for (const auto& s : m->submeshes) {
        ASSERT_EQ(s.size() % 3, 0u);
        for (size_t i = 0; i < s.size(); i += 3) {
            // Stops the test before a bad index is used to read positions or normals below.
            for (int k = 0; k < 3; ++k) ASSERT_LT(s[i + static_cast<size_t>(k)], m->positions.size());
            const Vec3 a = m->positions[s[i]], b = m->positions[s[i + 1]], d = m->positions[s[i + 2]];
            const Vec3 face = cross(b - a, d - a);
            // The three normals are summed because on a curved shape a single vertex normal can
            // lean well away from the flat face. A triangle without area gives 0 and is counted as
            // well.
            if (dot(face, m->normals[s[i]] + m->normals[s[i + 1]] + m->normals[s[i + 2]]) <= 0) ++facingIn;
        }
    }
    EXPECT_EQ(facingIn, 0) << c.name << ": triangles wound against their normals";
    for (const Vec2& uv : m->uvs) {
        EXPECT_GE(uv.x, -1e-5f);
        EXPECT_LE(uv.x, 1 + 1e-5f);
        EXPECT_GE(uv.y, -1e-5f);
        EXPECT_LE(uv.y, 1 + 1e-5f);
    }
    if (c.volume > 0) {
        EXPECT_NEAR(signedVolume(*m), c.volume, c.volume * c.tolerance) << c.name;
    }
}

// Volumes come from the solid formulas: the cone is a third of π·1²·3, so π, and the torus is
// 2π²·1·0.25². Faceted shapes only approximate the curved ones, hence the looser tolerances; the
// coarse flatIcosphere may lie between 3.42 and 4.18.
INSTANTIATE_TEST_SUITE_P(
    All, MeshBuilderShapes,
    ::testing::Values(Case{"box",
                           [] {
                               return MeshBuilder::box({1, 2, 3});
                           },
                           6.0f, 1e-4f},
                      Case{"sphere", [] { return MeshBuilder::sphere(1, 48, 32); }, 4.0f / 3.0f * kPi, 0.01f},
                      Case{"icosphere", [] { return MeshBuilder::icosphere(1, 3); }, 4.0f / 3.0f * kPi, 0.02f},
                      Case{"cylinder", [] { return MeshBuilder::cylinder(1, 1, 2, 64); }, 2 * kPi, 0.01f},
                      Case{"cone", [] { return MeshBuilder::cylinder(1, 0, 3, 64); }, kPi, 0.01f},
                      Case{"torus", [] { return MeshBuilder::torus(1, 0.25f, 64, 32); }, 2 * kPi* kPi * 0.0625f, 0.01f},
                      // A closed cup: bottom, outer wall, rim, inner wall, floor (creases by repeated points).
                      Case{"lathe",
                           [] {
                               // Turned about the axis, this profile encloses radius 1 and height
                               // 1, so π.
                               return MeshBuilder::lathe({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}}, 64);
                           },
                           kPi, 0.01f},
                      Case{"plane", [] { return MeshBuilder::plane(2, 3, 4, 5); }, 0, 0},
                      Case{"quad", [] { return MeshBuilder::quad(2, 1); }, 0, 0},
                      Case{"flatIcosphere", [] { return MeshBuilder::flatShaded(*MeshBuilder::icosphere(1, 1)); }, 3.8f,
                           0.1f}),
    [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(MeshBuilder, QuadFacesTheCameraAndPlaneFacesUp) {
    const auto q = MeshBuilder::quad();
    const auto& s = q->submeshes[0];
    // The sign of the first triangle's face normal decides: the quad must look along -z, the plane
    // along +y.
    EXPECT_LT(cross(q->positions[s[1]] - q->positions[s[0]], q->positions[s[2]] - q->positions[s[0]]).z, 0);
    const auto p = MeshBuilder::plane();
    const auto& t = p->submeshes[0];
    EXPECT_GT(cross(p->positions[t[1]] - p->positions[t[0]], p->positions[t[2]] - p->positions[t[0]]).y, 0);
}

TEST(MeshBuilder, MirroringTransformKeepsTrianglesFacingOut) {
    auto m = MeshBuilder::box();
    const uint32_t before = m->version();
    // The x scale of -2 mirrors the box, which reverses every triangle. Unless the winding is
    // turned back, the volume below would read -2 instead of 2.
    MeshBuilder::transform(*m, {1, 2, 3}, Quat::euler(0, 90, 0), {-2, 1, 1});
    EXPECT_GT(m->version(), before);
    EXPECT_NEAR(signedVolume(*m), 2.0f, 1e-4f);
    // The turn about y leaves heights alone, so the lowest point is 2 - 0.5.
    EXPECT_NEAR(m->boundsMin().y, 1.5f, 1e-5f);
}

TEST(MeshBuilder, AppendAddsSubmeshesWithOffsetIndices) {
    auto a = MeshBuilder::box();
    auto b = MeshBuilder::box();
    MeshBuilder::transform(*b, {3, 0, 0});
    MeshBuilder::append(*a, *b, true);
    ASSERT_EQ(a->submeshes.size(), 2u);
    EXPECT_EQ(a->positions.size(), 48u);
    // Each box has 24 vertices, so the second one's indices move up by 24. The volume alone would
    // not notice a missing shift, since the indices would name the first box again and still sum
    // to 2.
    EXPECT_EQ(a->submeshes[1].front(), 24u + b->submeshes[0].front());
    EXPECT_NEAR(signedVolume(*a), 2.0f, 1e-4f);
    MeshBuilder::append(*a, *b, false);
    EXPECT_EQ(a->submeshes.size(), 2u);
    // Without a new submesh, the 36 indices join the last one: 36 + 36 = 72.
    EXPECT_EQ(a->submeshes[1].size(), 72u);
}

}  // namespace
}  // namespace rs
