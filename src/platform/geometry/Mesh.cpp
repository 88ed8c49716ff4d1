/*
 * Derives data from a mesh's positions and index lists: one flat index list, a triangle count,
 * vertex normals and an axis-aligned box. Results are worked out again on each call rather than
 * cached. Only recalculateNormals writes to the mesh, and it bumps the version.
 */
#include "platform/geometry/Mesh.h"

#include <algorithm>
#include <limits>

namespace rs {

std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> all;
    all.reserve(triangleCount() * 3);
    for (const auto& s : submeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    // Rounds down per submesh: lists of 7 and 5 indices give 2 + 1 = 3 triangles, not 4.
    for (const auto& s : submeshes) n += s.size() / 3;
    return n;
}

void Mesh::recalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    for (const auto& s : submeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vec3 a = positions[s[i]], b = positions[s[i + 1]], c = positions[s[i + 2]];
            // Left-handed: clockwise winding seen from the front faces outward.
            const Vec3 n = cross(b - a, c - a);
            // The cross product is left unnormalized: its length is twice the triangle's area, so
            // larger triangles weigh more in a shared vertex's normal.
            normals[s[i]] += n;
            normals[s[i + 1]] += n;
            normals[s[i + 2]] += n;
        }
    for (Vec3& n : normals) n = n.normalized();
    markChanged();
}

Vec3 Mesh::boundsMin() const {
    // Otherwise an empty mesh would report the float maximum as its corner.
    if (positions.empty()) return {};
    Vec3 m{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    for (const Vec3& p : positions) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
    return m;
}

Vec3 Mesh::boundsMax() const {
    if (positions.empty()) return {};
    Vec3 m{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Vec3& p : positions) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
    return m;
}

}  // namespace rs
