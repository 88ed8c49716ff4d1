#include "scene/meshes/Stage34Meshes.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/MeshBuilder.h"
#include "platform/math/Math.h"
#include "platform/math/Quat.h"
#include "platform/math/Random.h"
#include "platform/math/Vec2.h"

namespace rs {
namespace stage34mesh {
namespace {

// Upright profile (radius, y) of a brilliant: culet, pavilion, girdle band,
// crown, table.
std::vector<Vec2> brilliantProfile(float g) {
    const float pavilion = 0.86f * g, band = 0.05f * g, crown = 0.32f * g;
    return {{0, -pavilion},   {0.55f * g, -0.45f * pavilion},    {g, 0},
            {g, band},        {0.78f * g, band + 0.55f * crown}, {0.56f * g, band + crown},
            {0, band + crown}};
}

MeshPtr displaced(MeshPtr m, uint32_t seed, float amount, Vec3 squash) {
    // The push depends on the direction alone, so corners that several
    // vertices share move together and the lump stays closed.
    const float s1 = static_cast<float>(seed % 97) * 0.37f, s2 = static_cast<float>(seed % 31) * 0.71f;
    for (Vec3& p : m->positions) {
        const Vec3 d = p.normalized();
        const float h = 0.5f * std::sin(d.x * 5.1f + d.z * 2.3f + s1) + 0.5f * std::sin(d.y * 4.3f - d.x * 1.7f + s2);
        p = p * (1.0f + amount * h);
        p = {p.x * squash.x, p.y * squash.y, p.z * squash.z};
    }
    return MeshBuilder::flatShaded(*m);
}

// Laid from +y onto -z: the lathed tools point along +z with their point at the origin.
void layAlongBack(Mesh& m) { MeshBuilder::transform(m, Vec3::zero(), Quat::fromToRotation(Vec3::up(), {0, 0, -1})); }

}  // namespace

GemShape gem(int form, float g) {
    std::vector<Vec2> profile = brilliantProfile(g);
    int segments = 16;
    Vec3 stretch = Vec3::one();
    Quat turn = Quat::identity();
    if (form == 1) {
        segments = 8;  // an octagon with wide sides reads as a cushion
        stretch = {1.0f, 1.0f, 1.0f};
        turn = Quat::euler(0, 22.5f, 0);
    } else if (form == 2) {
        segments = 14;
        stretch = {1.32f, 1.0f, 0.84f};
    }
    auto smooth = MeshBuilder::lathe(profile, segments);
    // Crown down: the holder's x = -180 brings it back up.
    MeshBuilder::transform(*smooth, Vec3::zero(), Quat::euler(180, 0, 0) * turn, stretch);
    smooth->name = "Gem";
    GemShape s;
    s.collider = smooth;
    s.look = MeshBuilder::flatShaded(*smooth);
    s.look->name = "GemCut";
    return s;
}

MeshPtr rockLump(uint32_t seed, float radius) {
    return displaced(MeshBuilder::icosphere(radius, 1), seed, 0.35f, {1.0f, 0.82f, 1.0f});
}

MeshPtr shard(uint32_t seed, float size) {
    return displaced(MeshBuilder::icosphere(size, 0), seed, 0.8f, {0.7f, 1.25f, 0.6f});
}

MeshPtr dirtCrumb(uint32_t seed, float size) {
    return displaced(MeshBuilder::icosphere(size, 0), seed, 0.5f, {1.0f, 1.0f, 0.45f});
}

MeshPtr cradle(float r, float depth) {
    // Outer wall, rim, inner wall: an open cup.
    const std::vector<Vec2> profile = {{0.0f, -depth - 0.03f},
                                       {r * 0.9f, -depth - 0.02f},
                                       {r + 0.03f, -0.2f * depth},
                                       {r + 0.02f, 0.0f},
                                       {r, 0.0f},
                                       {r, 0.0f},
                                       {r * 0.7f, -0.7f * depth},
                                       {0.0f, -depth}};
    auto m = MeshBuilder::lathe(profile, 9);
    return displaced(m, 7, 0.08f, Vec3::one());
}

MeshPtr steelPick(float length) {
    // Steel point and shank (submesh 0), then a wooden grip (submesh 1).
    const float L = length;
    auto steel = MeshBuilder::lathe(
        {{0.0f, 0.0f}, {0.006f, 0.03f}, {0.012f, 0.42f * L}, {0.02f, 0.44f * L}, {0.02f, 0.47f * L}, {0.0f, 0.47f * L}},
        12);
    auto grip = MeshBuilder::lathe(
        {{0.0f, 0.47f * L}, {0.026f, 0.47f * L}, {0.032f, 0.6f * L}, {0.03f, 0.9f * L}, {0.036f, 0.97f * L}, {0.0f, L}},
        12);
    MeshBuilder::append(*steel, *grip, true);
    layAlongBack(*steel);
    steel->name = "SteelPick";
    return steel;
}

MeshPtr pencilTool(float length) {
    // A carpenter's pencil: graphite point (submesh 0), painted hexagonal body (submesh 1).
    const float L = length;
    auto point =
        MeshBuilder::lathe({{0.0f, 0.0f}, {0.006f, 0.02f}, {0.006f, 0.02f}, {0.022f, 0.12f * L}, {0.0f, 0.12f * L}}, 6);
    auto body = MeshBuilder::lathe(
        {{0.0f, 0.12f * L}, {0.024f, 0.12f * L}, {0.024f, 0.12f * L}, {0.024f, 0.95f * L}, {0.02f, L}, {0.0f, L}}, 6);
    MeshBuilder::append(*point, *body, true);
    layAlongBack(*point);
    auto m = MeshBuilder::flatShaded(*point);
    m->name = "PencilTool";
    return m;
}

MeshPtr brushHandle(float length) {
    const std::vector<Vec2> profile = {{0.0f, 0.0f},    {0.026f, 0.0f},  {0.026f, 0.0f}, {0.027f, 0.018f},
                                       {0.011f, 0.05f}, {0.01f, length}, {0.0f, length}};
    auto m = MeshBuilder::lathe(profile, 16);
    // Along -z, away from the surface it works on, starting behind the head.
    layAlongBack(*m);
    MeshBuilder::transform(*m, {0, 0, -0.02f});
    return m;
}

MeshPtr brushHead(float radius) {
    // A bristle pad with tufts around its edge, so its spin shows.
    // Pad from z = -0.02 to 0: its face lies on the surface point.
    auto pad = MeshBuilder::cylinder(radius * 0.9f, radius, 0.02f, 20, true);
    MeshBuilder::transform(*pad, {0, 0, -0.01f}, Quat::fromToRotation(Vec3::up(), Vec3::forward()));
    // Marks on its back, in a second colour, so the spin shows from behind.
    bool first = true;
    for (int i = 0; i < 3; ++i) {
        auto mark = MeshBuilder::box({radius * 0.3f, radius * 0.8f, 0.006f});
        const float a = static_cast<float>(i) * 120.0f;
        MeshBuilder::transform(*mark, Vec3::zero(), Quat::euler(0, 0, a));
        MeshBuilder::transform(*mark, Quat::euler(0, 0, a) * Vec3{0, radius * 0.45f, -0.021f});
        MeshBuilder::append(*pad, *mark, first);
        first = false;
    }
    pad->name = "BrushHead";
    return pad;
}

std::vector<Vec3> spherePoints(int count, float radius) {
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(count));
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i) {
        const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float th = golden * static_cast<float>(i);
        out.push_back(Vec3{r * std::cos(th), y, r * std::sin(th)} * radius);
    }
    return out;
}

float meanNearest(const std::vector<Vec3>& pts) {
    if (pts.size() < 2) return 0;
    float sum = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        float best = 1e30f;
        for (size_t j = 0; j < pts.size(); ++j)
            if (i != j) best = std::min(best, distance(pts[i], pts[j]));
        sum += best;
    }
    return sum / static_cast<float>(pts.size());
}

std::vector<SurfacePoint> surfacePoints(const Mesh& mesh, int count, uint32_t seed, float minSpacing, Vec3 facing,
                                        float minDot) {
    const std::vector<uint32_t> tris = mesh.triangles();
    std::vector<float> cumulative;
    float total = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const Vec3 a = mesh.positions[tris[i]], b = mesh.positions[tris[i + 1]], c = mesh.positions[tris[i + 2]];
        total += 0.5f * cross(b - a, c - a).length();
        cumulative.push_back(total);
    }
    std::vector<SurfacePoint> out;
    if (cumulative.empty()) return out;
    Random r(seed);
    // Dart throwing: evenly spread crumbs read better than random clumps.
    for (int attempt = 0; attempt < count * 40 && static_cast<int>(out.size()) < count; ++attempt) {
        const float pick = r.value() * total;
        size_t k =
            static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
        if (k >= cumulative.size()) k = cumulative.size() - 1;
        float u = r.value(), v = r.value();
        if (u + v > 1) {
            u = 1 - u;
            v = 1 - v;
        }
        const uint32_t ia = tris[3 * k], ib = tris[3 * k + 1], ic = tris[3 * k + 2];
        const Vec3 p = mesh.positions[ia] * (1 - u - v) + mesh.positions[ib] * u + mesh.positions[ic] * v;
        const Vec3 n = (mesh.normals[ia] * (1 - u - v) + mesh.normals[ib] * u + mesh.normals[ic] * v).normalized();
        if (dot(n, facing) < minDot) continue;
        bool free = true;
        for (const SurfacePoint& q : out)
            if (distance(q.position, p) < minSpacing) {
                free = false;
                break;
            }
        if (free) out.push_back({p, n});
    }
    return out;
}

}  // namespace stage34mesh
}  // namespace rs
