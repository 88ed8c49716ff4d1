/*
 * Builds convex solids as lists of face polygons and turns them into flat-shaded meshes. Stones,
 * shards and nuggets start as a box that Polytope::clip cuts down plane by plane, while gems list
 * their faces directly from an outline. All of them end in toMesh, which works out which side of a
 * face is outside, so the builders needn't care about winding. Random shapes draw from the
 * caller's generator, so the order of draws is part of the result.
 */
#include "scene/meshes/RockMeshes.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Math.h"
#include "platform/math/Random.h"

namespace rs::stonegen {
namespace {

// Points closer than this count as one; it is squared where it is compared with squared lengths.
constexpr float kEps = 1e-5f;

Vec3 randomDirection(Random& rng) {
    for (;;) {
        const Vec3 v{rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f)};
        const float l = v.lengthSquared();
        // Rejecting points outside the unit ball keeps cube corners from being favoured; the lower
        // bound avoids normalizing a vector near zero. The number of draws therefore varies.
        if (l > 0.05f && l <= 1) return v.normalized();
    }
}

// Orders points lying on a plane around their centre.
void sortAround(std::vector<Vec3>& pts, Vec3 normal) {
    // Needs at least one point, since the sum is divided by the count.
    Vec3 c;
    for (const Vec3& p : pts) c += p;
    c = c / static_cast<float>(pts.size());
    // A reference axis nearly parallel to the normal would make the cross product vanish, so y
    // replaces x when the normal leans strongly along x.
    const Vec3 ref = std::fabs(normal.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 u = cross(normal, ref).normalized();
    const Vec3 w = cross(normal, u);
    std::sort(pts.begin(), pts.end(), [&](Vec3 a, Vec3 b) {
        return std::atan2(dot(a - c, w), dot(a - c, u)) < std::atan2(dot(b - c, w), dot(b - c, u));
    });
    // Drop points that coincide.
    std::vector<Vec3> out;
    // Coinciding points are neighbours after the sort, except across the seam of the angle range,
    // which the front and back test covers.
    for (const Vec3& p : pts)
        if (out.empty() || (p - out.back()).lengthSquared() > kEps * kEps) out.push_back(p);
    while (out.size() > 1 && (out.front() - out.back()).lengthSquared() <= kEps * kEps) out.pop_back();
    pts.swap(out);
}

// Sums the cross products of the triangle fan, so slivers hardly count. The sign follows the
// winding, and toMesh corrects it.
Vec3 faceNormal(const std::vector<Vec3>& f) {
    Vec3 n;
    for (size_t i = 1; i + 1 < f.size(); ++i) n += cross(f[i] - f[0], f[i + 1] - f[0]);
    return n.normalized();
}

}  // namespace

Vec3 Polytope::centroid() const {
    // Average of face centres weighted by area: close enough for placing pieces.
    Vec3 sum;
    float total = 0;
    for (const auto& f : faces) {
        for (size_t i = 1; i + 1 < f.size(); ++i) {
            // This is twice the triangle's area; the factor cancels in the division by total.
            const float a = cross(f[i] - f[0], f[i + 1] - f[0]).length();
            sum += (f[0] + f[i] + f[i + 1]) * (a / 3.0f);
            total += a;
        }
    }
    return total > 0 ? sum / total : Vec3{};
}

// Keeps the part where dot(n, x) <= d. Each face is trimmed edge by edge, and the points found on
// the plane become a new face that closes the cut. A plane beyond the solid changes nothing; one
// that excludes it all leaves no faces.
void Polytope::clip(const Plane& p) {
    std::vector<std::vector<Vec3>> out;
    std::vector<Vec3> cap;
    for (const auto& f : faces) {
        std::vector<Vec3> poly;
        for (size_t i = 0; i < f.size(); ++i) {
            const Vec3 a = f[i], b = f[(i + 1) % f.size()];
            const float da = dot(p.n, a) - p.d, db = dot(p.n, b) - p.d;
            if (da <= 0) poly.push_back(a);
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                // With da = -1 and db = 3 the factor is 0.25, a quarter of the way from a to b.
                // The strict signs above keep the divisor from being zero.
                const Vec3 x = a + (b - a) * (da / (da - db));
                poly.push_back(x);
                cap.push_back(x);
            } else if (da == 0) {
                cap.push_back(a);
            }
        }
        if (poly.size() >= 3) out.push_back(std::move(poly));
    }
    if (cap.size() >= 3) {
        sortAround(cap, p.n);
        // Neighbouring faces report the same points, so merging can leave too few: a plane
        // touching just a box corner collects it three times and ends with one.
        if (cap.size() >= 3) out.push_back(std::move(cap));
    }
    faces.swap(out);
}

Polytope box(Vec3 h) {
    Polytope p;
    const Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                       {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
    const int f[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    // Each row walks round its quad's edge, as clip takes consecutive corners for edges.
    for (const auto& q : f) p.faces.push_back({c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
    return p;
}

std::shared_ptr<Mesh> toMesh(const Polytope& p, Vec3 origin, const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    const Vec3 centre = p.centroid();
    auto& tris = m->submeshes[0];
    for (const auto& f : p.faces) {
        Vec3 n = faceNormal(f);
        Vec3 fc;
        for (const Vec3& v : f) fc += v;
        fc = fc / static_cast<float>(f.size());
        // In a convex solid the centroid lies behind every face, so a normal pointing towards it
        // is reversed.
        if (dot(n, fc - centre) < 0) n = -n;
        for (size_t i = 1; i + 1 < f.size(); ++i) {
            Vec3 a = f[0], b = f[i], c = f[i + 1];
            if (dot(cross(b - a, c - a), n) < 0) std::swap(b, c);
            // Vertices aren't shared between triangles, so each keeps its face's normal. The uvs
            // use the position before origin is subtracted, so a stone's pieces carry on the
            // mapping of the whole.
            for (const Vec3& v : {a, b, c}) {
                tris.push_back(static_cast<uint32_t>(m->positions.size()));
                m->positions.push_back(v - origin);
                m->normals.push_back(n);
                m->uvs.push_back({v.x + v.z, v.y});
            }
        }
    }
    m->markChanged();
    return m;
}

Stone makeStone(Random& rng, Vec3 radii, int facets, int cells, float lift, const char* name) {
    Polytope blob = box(radii * 1.05f);
    // Facet planes tangent to the ellipsoid, pushed in a little at random: a knobbly convex stone.
    for (int i = 0; i < facets; ++i) {
        const Vec3 dir = randomDirection(rng);
        const Vec3 onSurface = scale(dir, radii);
        const Vec3 n = Vec3{dir.x / radii.x, dir.y / radii.y, dir.z / radii.z}.normalized();
        // For radii (2, 1, 1) and dir (1, 0, 0) the tangent plane is at 2, and the factor brings
        // it to between 1.68 and 1.94.
        const float d = dot(n, onSurface) * rng.range(0.84f, 0.97f);
        blob.clip({n, d});
    }
    // A flat underside so the stone lies still.
    blob.clip({{0, -1, 0}, radii.y * 0.62f});
    for (auto& f : blob.faces)
        for (Vec3& v : f) v.y += lift;

    Stone stone;
    stone.whole = toMesh(blob, Vec3{}, name);

    // Seeds spread around the middle; each cell is what lies nearer its seed than any other.
    std::vector<Vec3> seeds;
    for (int i = 0; i < cells; ++i) {
        // The jitter leaves neighbouring seeds at least 0.4 of a step apart: 36 degrees with four
        // cells.
        const float a = (static_cast<float>(i) + rng.range(-0.3f, 0.3f)) * 2 * kPi / static_cast<float>(cells);
        const float r = rng.range(0.35f, 0.6f);
        seeds.push_back(
            {std::cos(a) * radii.x * r, lift + rng.range(-0.3f, 0.3f) * radii.y, std::sin(a) * radii.z * r});
    }
    for (int i = 0; i < cells; ++i) {
        Polytope cell = blob;
        for (int j = 0; j < cells; ++j) {
            if (i == j) continue;
            const Vec3 n = (seeds[static_cast<size_t>(j)] - seeds[static_cast<size_t>(i)]).normalized();
            const Vec3 mid = (seeds[static_cast<size_t>(i)] + seeds[static_cast<size_t>(j)]) * 0.5f;
            // Cell j is cut by the same plane with the normal reversed, so the two pieces meet
            // without a gap.
            cell.clip({n, dot(n, mid)});
        }
        // A cell clipped away entirely is skipped, so there may be fewer pieces than cells.
        if (cell.empty()) continue;
        Piece piece;
        piece.centre = cell.centroid();
        piece.mesh = toMesh(cell, piece.centre, name);
        const Vec3 lo = piece.mesh->boundsMin(), hi = piece.mesh->boundsMax();
        piece.size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        stone.pieces.push_back(std::move(piece));
    }
    return stone;
}

std::shared_ptr<Mesh> makeShard(Random& rng, const char* name) {
    // A long thin box cut by a few steep planes: sharp edges, no two alike.
    Polytope p = box({0.5f, 0.18f, 0.22f});
    for (int i = 0; i < 6; ++i) {
        Vec3 dir = randomDirection(rng);
        dir.x *= 0.6f;
        dir = dir.normalized();
        // Planes facing along x stay farther out, 0.38 to 0.5 at dir.x = 1 against 0.08 to 0.2 at
        // 0, which preserves the length. The offset is positive, so the origin always stays
        // inside.
        p.clip({dir, rng.range(0.08f, 0.2f) + std::fabs(dir.x) * 0.3f});
    }
    return toMesh(p, p.centroid(), name);
}

std::shared_ptr<Mesh> makeNugget(Random& rng, const char* name) {
    Polytope p = box({0.5f, 0.5f, 0.5f});
    for (int i = 0; i < 22; ++i) {
        const Vec3 dir = randomDirection(rng);
        // Offsets below the half size of 0.5 let the cuts reach the box's flat sides as well as
        // its corners.
        p.clip({dir, rng.range(0.33f, 0.45f)});
    }
    return toMesh(p, p.centroid(), name);
}

std::shared_ptr<Mesh> makeGem(const std::vector<Vec2>& outline, float table, float crown, float girdle, float pavilion,
                              const char* name) {
    // Girdle band top and bottom, the table ring, and the culet point.
    Polytope p;
    const size_t n = outline.size();
    // Heights add up from the culet: pavilion 0.5, girdle 0.05 and crown 0.2 give 0.5, 0.55 and
    // 0.75.
    const float gTop = pavilion + girdle, gBot = pavilion, top = pavilion + girdle + crown;
    std::vector<Vec3> tableFace, bottomRing, topRing, tableRing;
    for (const Vec2& o : outline) {
        bottomRing.push_back({o.x, gBot, o.y});
        topRing.push_back({o.x, gTop, o.y});
        tableRing.push_back({o.x * table, top, o.y * table});
    }
    const Vec3 culet{0, 0, 0};
    // Each outline edge makes a pavilion triangle, a girdle quad and a crown quad, so the outline
    // must list its points in order around the origin.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        p.faces.push_back({bottomRing[i], bottomRing[j], culet});
        p.faces.push_back({bottomRing[i], bottomRing[j], topRing[j], topRing[i]});
        p.faces.push_back({topRing[i], topRing[j], tableRing[j], tableRing[i]});
    }
    p.faces.push_back(tableRing);
    return toMesh(p, Vec3{}, name);
}

std::vector<Vec2> roundOutline(int sides, float rx, float rz, float phase) {
    std::vector<Vec2> o;
    for (int i = 0; i < sides; ++i) {
        // Four sides at phase 0 give (rx, 0), (0, rz), (-rx, 0), (0, -rz); the first point isn't
        // repeated at the end.
        const float a = phase + static_cast<float>(i) * 2 * kPi / static_cast<float>(sides);
        o.push_back({std::cos(a) * rx, std::sin(a) * rz});
    }
    return o;
}

// With hx 0.5, hz 0.4 and cut 0.1 it starts (0.5, 0.3), (0.4, 0.4). The cut must stay below both
// half sizes, or corners meet or cross.
std::vector<Vec2> cutCornerOutline(float hx, float hz, float cut) {
    return {{hx, hz - cut},   {hx - cut, hz},   {-hx + cut, hz}, {-hx, hz - cut},
            {-hx, -hz + cut}, {-hx + cut, -hz}, {hx - cut, -hz}, {hx, -hz + cut}};
}

}  // namespace rs::stonegen
