#include "platform/physics/bullet/TriangleTrees.h"

#include <algorithm>

#include "platform/memory/BlockAllocator.h"

namespace rs {

TriangleTrees::TriangleTrees() { entries_.reserve(kTrees); }

std::shared_ptr<btOptimizedBvh> TriangleTrees::treeFor(const std::shared_ptr<Mesh>& mesh, Vec3 scale,
                                                       btStridingMeshInterface& triangles, const btVector3& min,
                                                       const btVector3& max) {
    std::erase_if(entries_, [](const Entry& e) { return e.mesh.expired(); });
    // One tree a mesh: a mesh whose scale is animated (the gem as it is seated)
    // builds a tree each frame, in the memory of the last one.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.mesh.lock() == mesh; });
    if (it != entries_.end() && it->version == mesh->version() && it->scale == scale) return it->tree;
    if (it == entries_.end()) {
        if (entries_.size() >= kTrees) entries_.erase(entries_.begin());
        it = entries_.insert(entries_.end(), Entry{mesh, 0, scale, nullptr});
    }
    it->tree.reset();
    it->version = mesh->version();
    it->scale = scale;

    ++builds_;
    // As Bullet's shape builds its own: quantized, over the shape's bounds.
    it->tree = std::shared_ptr<btOptimizedBvh>(new btOptimizedBvh(), std::default_delete<btOptimizedBvh>(),
                                               BlockAllocator<btOptimizedBvh>());
    it->tree->build(&triangles, true, min, max);
    return it->tree;
}

namespace {

class SharedTreeShape final : public btBvhTriangleMeshShape {
public:
    SharedTreeShape(btStridingMeshInterface& triangles, std::shared_ptr<btOptimizedBvh> tree)
        : btBvhTriangleMeshShape(&triangles, true, false), tree_(std::move(tree)) {
        setOptimizedBvh(tree_.get());
    }

private:
    std::shared_ptr<btOptimizedBvh> tree_;
};

}  // namespace

std::unique_ptr<btBvhTriangleMeshShape> shapeOnTree(btStridingMeshInterface& triangles,
                                                    std::shared_ptr<btOptimizedBvh> tree) {
    return std::make_unique<SharedTreeShape>(triangles, std::move(tree));
}

}  // namespace rs
