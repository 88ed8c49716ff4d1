#pragma once
// Bounding-volume trees over the triangles of still meshes, kept from one
// scene load to the next. Only the physics sources include this (it speaks Bullet).
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec3.h"

namespace rs {

// Triangle trees kept by mesh and scale: a ring form that comes on every round
// takes the tree it had rather than a frame of its own to build one.
class TriangleTrees {
public:
    TriangleTrees();
    // The tree of the mesh's triangles at this scale, which `triangles` must
    // hold within `min` and `max` (Bullet builds the same from the same).
    std::shared_ptr<btOptimizedBvh> treeFor(const std::shared_ptr<Mesh>& mesh, Vec3 scale,
                                            btStridingMeshInterface& triangles, const btVector3& min,
                                            const btVector3& max);
    // Trees built rather than taken, for the tests.
    size_t builds() const { return builds_; }

private:
    struct Entry {
        std::weak_ptr<Mesh> mesh;  // an address may be reused once its mesh is gone
        uint32_t version = 0;
        Vec3 scale;
        std::shared_ptr<btOptimizedBvh> tree;
    };
    static constexpr size_t kTrees = 8;
    std::vector<Entry> entries_;
    size_t builds_ = 0;
};

// A triangle mesh shape on a tree it shares: the tree lives as long as a shape needs it.
std::unique_ptr<btBvhTriangleMeshShape> shapeOnTree(btStridingMeshInterface& triangles,
                                                    std::shared_ptr<btOptimizedBvh> tree);

}  // namespace rs
