/*
 * Generates meshes for basic shapes and reworks existing ones. The shape generators push vertices
 * with their normals into a Builder, often through its grid, and Builder::tri settles the winding
 * from those normals, so a wrong normal also turns its triangles. flatShaded works the other way
 * round and takes its normals from the source's winding, while transform and append edit the
 * caller's mesh in place. The functions share no state, and each marks its result as changed
 * before it ends.
 */
#include "platform/geometry/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace rs {
namespace {

// Collects vertices and triangles; every triangle is wound so that its face
// normal agrees with its vertex normals, which keeps each builder simple.
struct Builder {
    // A new Mesh starts with one empty submesh and tri adds to the last one, so everything a
    // Builder makes lands in submesh 0.
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();

    uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        mesh->positions.push_back(p);
        mesh->normals.push_back(n);
        mesh->uvs.push_back(uv);
        return static_cast<uint32_t>(mesh->positions.size() - 1);
    }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        const auto& P = mesh->positions;
        const auto& N = mesh->normals;
        const Vec3 face = cross(P[b] - P[a], P[c] - P[a]);
        // The cutoff is absolute and applies to the squared cross product: right-angled legs of
        // 0.001 give 1e-12 and are kept, legs of 0.0001 give 1e-16 and are dropped. Only the
        // triangle is skipped; its vertices stay, so indices computed from the vertex count still
        // hold.
        if (face.lengthSquared() < 1e-14f) return;  // degenerate (poles, zero radius)
        // A negative dot means the face points against the summed normals; swapping two corners
        // reverses it. Callers can therefore pass corners in either direction.
        if (dot(face, N[a] + N[b] + N[c]) < 0) std::swap(b, c);
        auto& s = mesh->submeshes.back();
        s.push_back(a);
        s.push_back(b);
        s.push_back(c);
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the edge
        tri(a, b, c);
        tri(a, c, d);
    }
    // A (cols+1) x (rows+1) grid of vertices from f(i, j) -> vertex index.
    template <class F>
    void grid(int cols, int rows, F f) {
        // f must add exactly one vertex per call, because the indices below are computed from the
        // call order, with i running fastest. Starting at the current size lets a grid follow
        // vertices added earlier.
        const uint32_t first = static_cast<uint32_t>(mesh->positions.size());
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) f(i, j);
        const uint32_t stride = static_cast<uint32_t>(cols + 1);
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                const uint32_t a = first + static_cast<uint32_t>(j) * stride + static_cast<uint32_t>(i);
                // With cols = 2 the stride is 3, so cell i = 1, j = 0 of a first grid has corners
                // 1, 2, 5, 4.
                quad(a, a + 1, a + stride + 1, a + stride);
            }
    }
    std::shared_ptr<Mesh> done(const char* name) {
        mesh->name = name;
        mesh->markChanged();
        // Moves the pointer out and leaves mesh null, so nothing may be added to the Builder after
        // done.
        return std::move(mesh);
    }
};

}  // namespace

MeshBuilder::MeshPtr MeshBuilder::box(Vec3 size) {
    Builder b;
    const Vec3 h = size * 0.5f;
    struct Face {
        Vec3 n, u, v;
    };
    // Each face has its outward normal n and two in-plane axes: u follows texture u and v follows
    // texture v.
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        uint32_t idx[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // n, u and v are unit axes, so the sum is a corner of a cube from -1 to 1, which h
            // then stretches. For size (2, 4, 6) the first corner of the +x face is (1, -1, -1)
            // and becomes (1, -2, -3).
            const Vec3 p = scale(f.n + f.u * su[k] + f.v * sv[k], h);
            idx[k] = b.vertex(p, f.n, {(su[k] + 1) * 0.5f, (sv[k] + 1) * 0.5f});
        }
        b.quad(idx[0], idx[1], idx[2], idx[3]);
    }
    return b.done("Box");
}

MeshBuilder::MeshPtr MeshBuilder::sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    // The first and last columns share positions but have u = 0 and u = 1, so the texture can
    // close without running backwards. At each pole a whole row falls on one point, and tri drops
    // the half of each quad that collapses there.
    b.grid(segments, rings, [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float v = static_cast<float>(j) / static_cast<float>(rings);
        const float theta = v * kPi, phi = u * 2 * kPi;
        // theta runs from the bottom pole up: row 0 gives (0, -1, 0), so v = 0 is the bottom.
        const Vec3 n{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
        b.vertex(n * radius, n, {u, v});
    });
    return b.done("Sphere");
}

MeshBuilder::MeshPtr MeshBuilder::icosphere(float radius, int subdivisions) {
    // The golden ratio: with it the twelve points below are the corners of a regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vec3> pts = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                             {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& p : pts) p = p.normalized();
    std::vector<uint32_t> tris = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                                  4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                                  6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
    // Each pass multiplies the triangles by four, starting from 20: 2 passes give 320 and the
    // limit of 6 gives 81920.
    subdivisions = std::clamp(subdivisions, 0, 6);
    for (int s = 0; s < subdivisions; ++s) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto midpoint = [&](uint32_t a, uint32_t c) {
            // Ordering the pair makes edge (a, c) and edge (c, a) one key, so the two triangles on
            // an edge share a single midpoint vertex and no crack or double vertex appears.
            const auto key = std::minmax(a, c);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            // Normalizing pushes the midpoint out to the unit sphere; without it the subdivided
            // faces would stay flat.
            pts.push_back(((pts[a] + pts[c]) * 0.5f).normalized());
            const uint32_t i = static_cast<uint32_t>(pts.size() - 1);
            mid.emplace(key, i);
            return i;
        };
        std::vector<uint32_t> next;
        next.reserve(tris.size() * 4);
        for (size_t i = 0; i < tris.size(); i += 3) {
            const uint32_t a = tris[i], c = tris[i + 1], d = tris[i + 2];
            const uint32_t ab = midpoint(a, c), bc = midpoint(c, d), ca = midpoint(d, a);
            // Three corner triangles and the middle one, each in the parent's winding order.
            const uint32_t add[12] = {a, ab, ca, c, bc, ab, d, ca, bc, ab, bc, ca};
            next.insert(next.end(), add, add + 12);
        }
        tris = std::move(next);
    }
    Builder b;
    for (const Vec3& p : pts) {
        // Rounding can leave p.y just beyond 1, where asin returns NaN, hence the clamp.
        const Vec2 uv{0.5f + std::atan2(p.z, p.x) / (2 * kPi), 0.5f + std::asin(clamp(p.y, -1.0f, 1.0f)) / kPi};
        b.vertex(p * radius, p, uv);
    }
    for (size_t i = 0; i < tris.size(); i += 3) b.tri(tris[i], tris[i + 1], tris[i + 2]);
    return b.done("Icosphere");
}

MeshBuilder::MeshPtr MeshBuilder::cylinder(float radiusBottom, float radiusTop, float height, int segments, bool caps) {
    segments = std::max(segments, 3);
    Builder b;
    const float h = height * 0.5f;
    // The upward part of the side normal. Radii 0.5 and 0 with height 1 give 0.5, so the normal
    // (1, 0.5, 0) is perpendicular to the side's line (-0.5, 1, 0).
    const float slope = height > 0 ? (radiusBottom - radiusTop) / height : 0;
    b.grid(segments, 1, [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float phi = u * 2 * kPi;
        const float c = std::cos(phi), s = std::sin(phi);
        const float r = j == 0 ? radiusBottom : radiusTop;
        b.vertex({c * r, j == 0 ? -h : h, s * r}, Vec3{c, slope, s}.normalized(), {u, static_cast<float>(j)});
    });
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            const float r = side == 0 ? radiusBottom : radiusTop;
            // A cone's tip has no cap to draw.
            if (r <= 0) continue;
            const float y = side == 0 ? -h : h;
            const Vec3 n{0, side == 0 ? -1.0f : 1.0f, 0};
            // Caps get vertices of their own: sharing the side's rim would blend the two normals
            // and lose the hard edge. The rim must follow the centre directly, as first is centre
            // + 1.
            const uint32_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
            const uint32_t first = centre + 1;
            for (int i = 0; i <= segments; ++i) {
                const float phi = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
                const float c = std::cos(phi), s = std::sin(phi);
                b.vertex({c * r, y, s * r}, n, {0.5f + c * 0.5f, 0.5f + s * 0.5f});
            }
            // Both caps list the rim in the same direction; tri flips whichever one disagrees with
            // its normal.
            for (int i = 0; i < segments; ++i)
                b.tri(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>(i) + 1);
        }
    }
    return b.done("Cylinder");
}

MeshBuilder::MeshPtr MeshBuilder::torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments) {
    majorSegments = std::max(majorSegments, 3);
    minorSegments = std::max(minorSegments, 3);
    Builder b;
    b.grid(majorSegments, minorSegments, [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(majorSegments);
        const float v = static_cast<float>(j) / static_cast<float>(minorSegments);
        const float a = u * 2 * kPi, c = v * 2 * kPi;
        const Vec3 n{std::cos(c) * std::cos(a), std::sin(c), std::cos(c) * std::sin(a)};
        // Distance from the y axis: majorRadius + minorRadius on the outer side of the tube,
        // majorRadius - minorRadius on the inner side.
        const float ring = majorRadius + minorRadius * std::cos(c);
        b.vertex({ring * std::cos(a), minorRadius * std::sin(c), ring * std::sin(a)}, n, {u, v});
    });
    return b.done("Torus");
}

MeshBuilder::MeshPtr MeshBuilder::plane(float width, float depth, int cellsX, int cellsZ) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    Builder b;
    b.grid(cellsX, cellsZ, [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(cellsX);
        const float v = static_cast<float>(j) / static_cast<float>(cellsZ);
        b.vertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
    });
    return b.done("Plane");
}

MeshBuilder::MeshPtr MeshBuilder::quad(float width, float height) {
    Builder b;
    const float w = width * 0.5f, h = height * 0.5f;
    const uint32_t a = b.vertex({-w, -h, 0}, {0, 0, -1}, {0, 0});
    const uint32_t c = b.vertex({w, -h, 0}, {0, 0, -1}, {1, 0});
    const uint32_t d = b.vertex({w, h, 0}, {0, 0, -1}, {1, 1});
    const uint32_t e = b.vertex({-w, h, 0}, {0, 0, -1}, {0, 1});
    // The corners must go around the edge, as quad splits them along the a-d diagonal.
    b.quad(a, c, d, e);
    return b.done("Quad");
}

MeshBuilder::MeshPtr MeshBuilder::lathe(const std::vector<Vec2>& profile, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    const int n = static_cast<int>(profile.size());
    // A single point spans no surface, so the result is a mesh without vertices.
    if (n < 2) return b.done("Lathe");
    // A repeated profile point is a crease: each side keeps its own normal.
    std::vector<Vec2> pts;
    std::vector<Vec2> normals;
    std::vector<float> along;
    float length = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 p = profile[static_cast<size_t>(i)];
        const bool creaseNext = i + 1 < n && (profile[static_cast<size_t>(i) + 1] - p).length() < 1e-6f;
        const bool creasePrev = i > 0 && (profile[static_cast<size_t>(i) - 1] - p).length() < 1e-6f;
        // A smooth point takes its tangent from the previous to the next neighbour. At a crease
        // the side facing the repeat uses the point itself, so the first copy follows the incoming
        // segment and the second the outgoing one.
        const Vec2 prev = i > 0 && !creasePrev ? profile[static_cast<size_t>(i) - 1] : p;
        const Vec2 next = i + 1 < n && !creaseNext ? profile[static_cast<size_t>(i) + 1] : p;
        Vec2 t = next - prev;
        // Happens when both neighbours coincide, as with the middle of three equal points; a
        // vertical tangent avoids dividing by zero.
        if (t.length() < 1e-9f) t = {0, 1};
        t = t / t.length();
        if (i > 0) length += (p - profile[static_cast<size_t>(i) - 1]).length();
        pts.push_back(p);
        // The tangent turned a quarter clockwise. For the profile (0, 0), (1, 0), (1, 0), (1, 2)
        // the two copies get (0, -1) and (1, 0): a floor facing down and a wall facing out.
        // Listing the points top to bottom would turn the normals inward, and the winding with
        // them.
        normals.push_back({t.y, -t.x});
        along.push_back(length);
    }
    b.grid(segments, n - 1, [&](int i, int j) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float phi = u * 2 * kPi;
        const float c = std::cos(phi), s = std::sin(phi);
        const Vec2 p = pts[static_cast<size_t>(j)], q = normals[static_cast<size_t>(j)];
        // v is the share of the profile's length, so uneven point spacing does not stretch the
        // texture. In the example above, v runs 0, 1/3, 1/3, 1.
        b.vertex({p.x * c, p.y, p.x * s}, Vec3{q.x * c, q.y, q.x * s}.normalized(),
                 {u, length > 0 ? along[static_cast<size_t>(j)] / length : 0});
    });
    return b.done("Lathe");
}

MeshBuilder::MeshPtr MeshBuilder::flatShaded(const Mesh& src) {
    auto m = std::make_shared<Mesh>();
    m->name = src.name;
    // Drops the empty submesh a new Mesh starts with, so output submeshes keep the source's
    // indices and therefore its materials.
    m->submeshes.clear();
    const bool hasUv = src.uvs.size() == src.positions.size();
    for (const auto& sub : src.submeshes) {
        m->submeshes.emplace_back();
        auto& out = m->submeshes.back();
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const Vec3 a = src.positions[sub[i]], c = src.positions[sub[i + 1]], d = src.positions[sub[i + 2]];
            const Vec3 n = cross(c - a, d - a).normalized();
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = sub[i + static_cast<size_t>(k)];
                // Taken before the push below, so it is the index of the vertex about to be added.
                out.push_back(static_cast<uint32_t>(m->positions.size()));
                m->positions.push_back(src.positions[v]);
                m->normals.push_back(n);
                m->uvs.push_back(hasUv ? src.uvs[v] : Vec2{});
            }
        }
    }
    if (m->submeshes.empty()) m->submeshes.emplace_back();
    m->markChanged();
    return m;
}

// Applies scale, then rotation, then translation; the normals skip the translation because they
// are directions.
void MeshBuilder::transform(Mesh& mesh, Vec3 t, const Quat& r, Vec3 s) {
    for (Vec3& p : mesh.positions) p = t + r * scale(p, s);
    // Normals scale by the inverse to stay perpendicular. Under scale (2, 1, 1) a surface
    // direction (1, -1, 0) becomes (2, -1, 0), and its normal (1, 1, 0) becomes (0.5, 1, 0): the
    // dot product is still 0.
    const Vec3 inv{s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
    for (Vec3& n : mesh.normals) n = (r * scale(n, inv)).normalized();
    // A mirroring scale turns the triangles inside out: restore the winding.
    if (s.x * s.y * s.z < 0)
        for (auto& sub : mesh.submeshes)
            for (size_t i = 0; i + 2 < sub.size(); i += 3) std::swap(sub[i + 1], sub[i + 2]);
    mesh.markChanged();
}

void MeshBuilder::append(Mesh& a, const Mesh& b, bool asNewSubmesh) {
    const uint32_t base = static_cast<uint32_t>(a.positions.size());
    a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
    // Brings a's normals to exactly one per old vertex, so that b's begin at index base. The
    // second resize fills in for vertices of b that have none; the uvs get the same treatment.
    a.normals.resize(base);
    a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
    a.normals.resize(a.positions.size(), Vec3::up());
    a.uvs.resize(base);
    a.uvs.insert(a.uvs.end(), b.uvs.begin(), b.uvs.end());
    a.uvs.resize(a.positions.size());
    if (a.submeshes.empty()) a.submeshes.emplace_back();
    bool first = true;
    for (const auto& sub : b.submeshes) {
        if (asNewSubmesh || !first) {
            // With asNewSubmesh, a mesh whose one submesh is still empty takes b's first submesh
            // there instead of keeping an empty slot. Later submeshes of b get their own slot in
            // either mode: one filled submesh plus two from b gives 3 with the flag and 2 without.
            if (!(first && a.submeshes.size() == 1 && a.submeshes[0].empty())) a.submeshes.emplace_back();
        }
        first = false;
        auto& out = a.submeshes.back();
        // b's vertices now sit behind a's: with 4 vertices in a, b's index 2 becomes 6.
        for (uint32_t i : sub) out.push_back(base + i);
    }
    a.markChanged();
}

}  // namespace rs
