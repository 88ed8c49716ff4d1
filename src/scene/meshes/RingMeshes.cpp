/*
 * Builds the meshes of the ring scene: three ring forms, the plug for their bore, the drill's
 * parts, the work plate and seven metal shavings. makeRingMeshes() is the entry point and fills
 * one RingMeshes. Simple solids come from MeshBuilder; the other shapes are computed here and
 * written through tri(), which picks the winding from the normals, so a shape has to get its
 * normals right but not its corner direction. Rings lie around the z axis with the head at the top
 * along y, while the drill bit points down z.
 */
#include "scene/meshes/RingMeshes.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/geometry/MeshBuilder.h"
#include "platform/math/Math.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec2.h"

namespace rs {
namespace {

using MeshPtr = std::shared_ptr<Mesh>;
constexpr float kTau = 2 * kPi;

// One triangle with its own vertices, wound so that it faces along its normals.
void tri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc) {
    // The face's own normal is compared with the sum of the given ones. When they disagree, two
    // corners change places together with their normals, so each corner keeps its own.
    if (dot(cross(b - a, c - a), na + nb + nc) < 0) {
        std::swap(b, c);
        std::swap(nb, nc);
    }
    // Writes to the first submesh, which must exist already; nothing here adds one.
    auto& idx = m.submeshes[0];
    // Taken before the vertices are added, so that the three indices point at the new ones, also
    // when the mesh already holds other parts.
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const auto& [p, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}}) {
        m.positions.push_back(p);
        // Callers may pass normals of any length, such as raw cross products.
        m.normals.push_back(n.normalized());
        // Texture coordinates come straight from the position, in mesh units, so they are not
        // limited to 0 to 1.
        m.uvs.push_back({p.x + p.z, p.y});
    }
    idx.push_back(base);
    idx.push_back(base + 1);
    idx.push_back(base + 2);
}

void tri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) { tri(m, a, b, c, n, n, n); }

// The corners must follow the outline, in either direction, because the split runs from p0 to p2.
// Each half chooses its own winding and adds three vertices.
void quad(Mesh& m, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n0, Vec3 n1, Vec3 n2, Vec3 n3) {
    tri(m, p0, p1, p2, n0, n1, n2);
    tri(m, p0, p2, p3, n0, n2, n3);
}

void quad(Mesh& m, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n) { quad(m, p0, p1, p2, p3, n, n, n, n); }

// A flat face seen from both sides (thin shavings).
void twoSided(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    // Both copies get the same corners; tri() reverses one of them because its normal is negated.
    // The strip then stays visible from behind when back faces are culled.
    tri(m, a, b, c, n);
    tri(m, a, b, c, n * -1.0f);
}

// The band: a cross-section loop of (radial, axial) offsets swept around the
// z axis at radius r, leaving a gap at the top where the head sits.
void sweepBand(Mesh& m, float r, const std::vector<Vec2>& section, bool smooth, float gapHalfAngle, int segments) {
    const size_t n = section.size();
    // Angle 0 points up along y and grows towards +x, so a gap centred on 0 lies at the top.
    auto dir = [](float phi) { return Vec3{std::sin(phi), std::cos(phi), 0}; };
    auto at = [&](float phi, Vec2 c) { return dir(phi) * (r + c.x) + Vec3{0, 0, c.y}; };
    auto normalAt = [&](float phi, Vec2 c) { return dir(phi) * c.x + Vec3{0, 0, c.y}; };
    // In the round form the half gap is asin(0.13 / 0.49), about 15.4 degrees. That leaves about
    // 329 degrees, or 8.2 for each of the 40 segments.
    const float span = kTau - 2 * gapHalfAngle;
    for (int i = 0; i < segments; ++i) {
        const float a0 = gapHalfAngle + span * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = gapHalfAngle + span * static_cast<float>(i + 1) / static_cast<float>(segments);
        for (size_t k = 0; k < n; ++k) {
            // The modulo joins the last point to the first, so a section must not repeat its first
            // point.
            const Vec2 c0 = section[k], c1 = section[(k + 1) % n];
            // A perpendicular to the section's edge, turned away from the section's origin by the
            // test below. The points may thus run either way round, but the origin has to lie
            // inside. For the flat band's first edge it is (0, -0.09), facing -z.
            Vec2 e{c1.y - c0.y, -(c1.x - c0.x)};
            if (e.x * (c0.x + c1.x) + e.y * (c0.y + c1.y) < 0) e = {-e.x, -e.y};
            // A smooth section uses its points as normals, which is right for a circle about the
            // origin. Otherwise both ends of an edge share one normal and the edges stay sharp.
            const Vec2 m0 = smooth ? c0 : e, m1 = smooth ? c1 : e;
            quad(m, at(a0, c0), at(a1, c0), at(a1, c1), at(a0, c1), normalAt(a0, m0), normalAt(a1, m0),
                 normalAt(a1, m1), normalAt(a0, m1));
        }
    }
}

std::vector<Vec2> circleSection(float radius, int points) {
    std::vector<Vec2> s;
    for (int i = 0; i < points; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(points);
        s.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return s;
}

// The head: a prism (round when sides is 0) standing on the band, with the
// bore for the gem's setting running through it along y.
void boredHead(Mesh& m, int sides, float outerR, float boreR, float y0, float y1, float cornerAngle) {
    constexpr int kSegments = 24;  // a multiple of 4 and 6: polygon corners land on samples
    // Angle 0 is +x, turning towards +z; the head's outline lies in the xz plane.
    auto dir = [](float a) { return Vec3{std::cos(a), 0, std::sin(a)}; };
    auto outer = [&](float a) {
        // Must return before the division below, as a round head has no sides to divide by.
        if (sides == 0) return dir(a) * outerR;
        const float wedge = kTau / static_cast<float>(sides);
        // The angle from the middle of the flat that a falls on, between minus and plus half a
        // wedge. fmod keeps the sign of its first argument, so whole turns are added to make it
        // positive.
        float phi = std::fmod(a - cornerAngle + 4 * kTau, wedge) - wedge / 2;
        // Gives outerR at a corner and less between corners: for the square head 0.25 at the
        // corners and 0.25 * cos(45 degrees), about 0.177, in the middle of a side.
        return dir(a) * (outerR * std::cos(wedge / 2) / std::cos(phi));
    };
    const Vec3 up{0, 1, 0}, lo{0, y0, 0}, hi{0, y1, 0};
    // One step is 15 degrees. The square's first corner, at 45, is sample 3 and the hexagon's
    // second, at 60, is sample 4; a corner between two samples would be cut off.
    for (int j = 0; j < kSegments; ++j) {
        const float a0 = kTau * static_cast<float>(j) / kSegments;
        const float a1 = kTau * static_cast<float>(j + 1) / kSegments;
        const Vec3 o0 = outer(a0), o1 = outer(a1), i0 = dir(a0) * boreR, i1 = dir(a1) * boreR;
        if (sides == 0) {
            quad(m, o0 + lo, o1 + lo, o1 + hi, o0 + hi, dir(a0), dir(a1), dir(a1), dir(a0));
        } else {
            // Samples on one flat lie on a straight line, so its segments get the same normal
            // direction and the side looks flat, with a hard edge at the corner.
            const Vec3 e = o1 - o0;
            Vec3 side{e.z, 0, -e.x};
            if (dot(side, o0) < 0) side = side * -1.0f;
            quad(m, o0 + lo, o1 + lo, o1 + hi, o0 + hi, side);
        }
        // The bore's wall faces the axis, so its normals point inwards.
        quad(m, i0 + lo, i1 + lo, i1 + hi, i0 + hi, dir(a0) * -1.0f, dir(a1) * -1.0f, dir(a1) * -1.0f, dir(a0) * -1.0f);
        // Top and bottom are rings from the bore to the outline, which leaves the hole open.
        quad(m, i0 + hi, i1 + hi, o1 + hi, o0 + hi, up);
        quad(m, i0 + lo, i1 + lo, o1 + lo, o0 + lo, up * -1.0f);
    }
}

// Puts band and head into one mesh as overlapping parts. Any form other than 0 or 1 gets the
// knife-edge shape, though the name carries the number passed.
MeshPtr ringForm(int form) {
    auto m = std::make_shared<Mesh>();
    m->name = "CastRing_" + std::to_string(form);
    // The radius at the section's origin, not the inner or outer edge of the band.
    constexpr float r = 0.42f;
    switch (form) {
        case 0:  // round band, round head
            // 0.49 is r plus the section's 0.07, the band's outer radius, so the outer edge stops
            // 0.13 to either side of the y axis. The other forms do the same with their own outer
            // radius (0.42 + 0.045 = 0.465); a changed section needs its divisor changed too.
            sweepBand(*m, r, circleSection(0.07f, 14), true, std::asin(0.13f / 0.49f), 40);
            boredHead(*m, 0, 0.2f, RingMeshes::kBoreRadius, RingMeshes::kHeadBottom, RingMeshes::kHeadTop, 0);
            break;
        case 1:  // wide flat band, square head
            sweepBand(*m, r, {{-0.045f, -0.12f}, {0.045f, -0.12f}, {0.045f, 0.12f}, {-0.045f, 0.12f}}, false,
                      std::asin(0.13f / 0.465f), 40);
            boredHead(*m, 4, 0.25f, RingMeshes::kBoreRadius, RingMeshes::kHeadBottom, RingMeshes::kHeadTop, kPi / 4);
            break;
        default:  // knife-edge band, hexagonal head
            sweepBand(*m, r, {{-0.06f, 0}, {0, -0.065f}, {0.07f, 0}, {0, 0.065f}}, false, std::asin(0.13f / 0.49f), 40);
            boredHead(*m, 6, 0.22f, RingMeshes::kBoreRadius, RingMeshes::kHeadBottom, RingMeshes::kHeadTop, 0);
            break;
    }
    return m;
}

// A twist drill: a two-lobed section turning along its length, then the point.
MeshPtr drillBit() {
    auto m = std::make_shared<Mesh>();
    m->name = "DrillBit";
    constexpr int kRings = 12, kSegments = 16;
    constexpr float kShank = 0.62f, kRadius = 0.078f;
    auto point = [&](int ring, int seg) {
        const float s = static_cast<float>(ring) / kRings;
        const float a = kTau * static_cast<float>(seg) / kSegments;
        // The doubled angle gives two lobes, with a radius from 0.078 down to 0.078 * 0.44, about
        // 0.034. The subtracted term turns them by 2.2 * 0.5 = 1.1 turns over the length.
        const float rr = kRadius * (0.72f + 0.28f * std::cos(2 * (a - 2.2f * kTau * s * 0.5f)));
        return Vec3{rr * std::cos(a), rr * std::sin(a), -kShank * s};
    };
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSegments; ++j) {
            const Vec3 p0 = point(i, j), p1 = point(i, j + 1), p2 = point(i + 1, j + 1), p3 = point(i + 1, j);
            Vec3 n = cross(p1 - p0, p3 - p0);
            // Opposite corners added without z point away from the axis, which tells whether the
            // face normal has to be flipped outwards.
            const Vec3 radial{p0.x + p2.x, p0.y + p2.y, 0};
            if (dot(n, radial) < 0) n = n * -1.0f;
            quad(*m, p0, p1, p2, p3, n);
        }
    // The last ring, at z -0.62, is closed by a fan of triangles that meet in the tip.
    const Vec3 tip{0, 0, -RingMeshes::kBitLength};
    for (int j = 0; j < kSegments; ++j) {
        const Vec3 p0 = point(kRings, j), p1 = point(kRings, j + 1);
        Vec3 n = cross(p1 - p0, tip - p0);
        const Vec3 radial{p0.x + p1.x, p0.y + p1.y, 0.02f};
        if (dot(n, radial) < 0) n = n * -1.0f;
        tri(*m, p0, p1, tip, n);
    }
    return m;
}

// Takes the mesh as centred on y 0 and moves it so that its base is at baseY. The height is not
// measured, so it must equal the one the mesh was built with. The mesh is changed in place and the
// same pointer comes back.
MeshPtr upright(MeshPtr m, float baseY, float height) {
    MeshBuilder::transform(*m, {0, baseY + height / 2, 0});
    return m;
}

// A thin strip along a path; widths[i] spans the strip across point i.
void ribbon(Mesh& m, const std::vector<Vec3>& path, const std::vector<Vec3>& widths) {
    // widths needs an entry for each path point. Adding 1 to i, rather than taking 1 from the
    // size, keeps an empty path from wrapping round.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3 a = path[i] - widths[i] * 0.5f, b = path[i] + widths[i] * 0.5f;
        const Vec3 c = path[i + 1] + widths[i + 1] * 0.5f, d = path[i + 1] - widths[i + 1] * 0.5f;
        const Vec3 n = cross(path[i + 1] - path[i], widths[i]).normalized();
        // The two halves share the diagonal from a to c, and each is drawn on both sides, so one
        // step makes four triangles.
        twoSided(m, a, b, c, n);
        twoSided(m, a, c, d, n);
    }
}

// steps counts the pieces, so there is one point more. The helix is centred on y 0: the curl is
// 0.04 * 1.5 = 0.06 high and narrows from a radius of 0.018 to about 0.012.
MeshPtr helixShaving(const char* name, float radius, float turns, float pitch, float width, int steps) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::vector<Vec3> path, widths;
    const float height = pitch * turns;
    for (int i = 0; i <= steps; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(steps);
        const float a = kTau * turns * s;
        // The curl tightens towards its end, as a chip does when it breaks off.
        const float rr = radius * (1.0f - 0.35f * s);
        path.push_back({rr * std::cos(a), height * s - height / 2, rr * std::sin(a)});
        widths.push_back({0, width, 0});
    }
    ribbon(*m, path, widths);
    return m;
}

MeshPtr arcShaving() {
    auto m = std::make_shared<Mesh>();
    m->name = "Shaving_Arc";
    std::vector<Vec3> path, widths;
    for (int i = 0; i <= 8; ++i) {
        // Sweeps 1.1 radians, about 63 degrees, to either side of the top. Lowering the arc by
        // 0.035 brings it near the origin: its top is at y 0.005 and its ends near -0.017.
        const float a = -1.1f + 2.2f * static_cast<float>(i) / 8;
        path.push_back({0.04f * std::sin(a), 0.04f * std::cos(a) - 0.035f, 0});
        widths.push_back({0, 0, 0.014f});
    }
    ribbon(*m, path, widths);
    return m;
}

MeshPtr twistedShaving() {
    auto m = std::make_shared<Mesh>();
    m->name = "Shaving_Twist";
    std::vector<Vec3> path, widths;
    for (int i = 0; i <= 8; ++i) {
        const float s = static_cast<float>(i) / 8;
        const float a = kPi * s;
        path.push_back({0.07f * s - 0.035f, 0.004f * std::sin(a * 2), 0});
        // The width vector keeps its length of 0.014 while it makes half a turn about x, from +y
        // to -y.
        widths.push_back({0, 0.014f * std::cos(a), 0.014f * std::sin(a)});
    }
    ribbon(*m, path, widths);
    return m;
}

MeshPtr chipShaving() {
    auto m = std::make_shared<Mesh>();
    m->name = "Shaving_Chip";
    const Vec3 pts[5] = {
        {0.026f, 0, 0}, {0.008f, 0, 0.024f}, {-0.022f, 0, 0.014f}, {-0.018f, 0, -0.02f}, {0.012f, 0, -0.022f}};
    const Vec3 up{0, 0.0025f, 0};
    // Top and bottom are fans about the middle and the rim is one quad per edge, 0.005 high. The
    // points must go round the origin in order, since both the fans and the side test below rely
    // on it lying inside.
    for (int i = 0; i < 5; ++i) {
        const Vec3 a = pts[i], b = pts[(i + 1) % 5];
        tri(*m, up, a + up, b + up, {0, 1, 0});
        tri(*m, up * -1.0f, a - up, b - up, {0, -1, 0});
        const Vec3 e = b - a;
        Vec3 side{e.z, 0, -e.x};
        if (dot(side, a) < 0) side = side * -1.0f;
        quad(*m, a - up, b - up, b + up, a + up, side);
    }
    return m;
}

MeshPtr shardShaving() {
    auto m = std::make_shared<Mesh>();
    m->name = "Shaving_Shard";
    const Vec3 p[4] = {{0.022f, -0.01f, 0}, {-0.014f, -0.01f, 0.018f}, {-0.01f, -0.01f, -0.02f}, {0, 0.024f, 0.002f}};
    // The average of the four corners lies inside the solid, so a normal that points away from it
    // faces outwards. The face table therefore needs no particular corner order.
    const Vec3 centre = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
    const int faces[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    for (const auto& f : faces) {
        const Vec3 a = p[f[0]], b = p[f[1]], c = p[f[2]];
        Vec3 n = cross(b - a, c - a);
        if (dot(n, (a + b + c) * (1.0f / 3) - centre) < 0) n = n * -1.0f;
        tri(*m, a, b, c, n);
    }
    return m;
}

}  // namespace

RingMeshes makeRingMeshes() {
    RingMeshes r;
    for (int i = 0; i < 3; ++i) r.forms[static_cast<size_t>(i)] = ringForm(i);

    constexpr float kPlugHeight = RingMeshes::kHeadTop - RingMeshes::kHeadBottom;
    // Slightly narrower than the bore, so that the two walls do not coincide. The plug's base is
    // at y 0, not at kHeadBottom, which whoever places it has to allow for.
    r.plug = upright(
        MeshBuilder::cylinder(RingMeshes::kBoreRadius * 0.97f, RingMeshes::kBoreRadius * 0.97f, kPlugHeight, 24, true),
        0, kPlugHeight);
    r.plug->name = "HolePlug";

    r.bit = drillBit();
    // The drill's parts stack along y: the chuck from 0 to 0.18, the housing from there to 0.8 and
    // its cap up to 0.88. Changing one height means moving the parts above it.
    r.chuck = upright(MeshBuilder::cylinder(0.1f, 0.14f, 0.18f, 20, true), 0, 0.18f);
    r.chuck->name = "Chuck";
    auto housing = upright(MeshBuilder::cylinder(0.2f, 0.2f, 0.62f, 28, true), 0.18f, 0.62f);
    MeshBuilder::append(*housing, *upright(MeshBuilder::cylinder(0.16f, 0.2f, 0.08f, 28, true), 0.8f, 0.08f));
    housing->name = "DrillHousing";
    r.housing = housing;

    // The base is as far below 0 as the plate is thick, so the working surface lies at y 0.
    r.plate = upright(MeshBuilder::box({2.7f, 0.06f, 2.6f}), -0.06f, 0.06f);
    r.plate->name = "WorkPlate";

    r.shavings[0] = helixShaving("Shaving_Curl", 0.018f, 1.5f, 0.04f, 0.012f, 18);
    r.shavings[1] = chipShaving();
    auto needle = MeshBuilder::box({0.07f, 0.006f, 0.008f});
    needle->name = "Shaving_Needle";
    r.shavings[2] = needle;
    r.shavings[3] = helixShaving("Shaving_Coil", 0.011f, 3.0f, 0.016f, 0.007f, 30);
    r.shavings[4] = arcShaving();
    r.shavings[5] = shardShaving();
    r.shavings[6] = twistedShaving();
    return r;
}

}  // namespace rs
