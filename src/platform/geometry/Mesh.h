#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

namespace rs {

// Triangle mesh on the CPU: shared by renderers (uploaded once by the
// backend) and by mesh colliders. Each submesh is a triangle index list drawn
// with the renderer's material of the same index.
class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::vector<uint32_t>> submeshes{{}};

    // All triangles of all submeshes, in submesh order (what colliders and
    // triangle indices of ray hits refer to).
    std::vector<uint32_t> triangles() const;
    size_t triangleCount() const;
    void recalculateNormals();
    // Bounds in mesh space.
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

    // Bumped whenever the data changes, so the GPU copy follows.
    uint32_t version() const { return version_; }
    void markChanged() { ++version_; }

private:
    uint32_t version_ = 1;
};

}  // namespace rs
