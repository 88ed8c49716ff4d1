#pragma once
// Convex hulls of meshes for moving pieces. Only the physics sources include
// this (it speaks Bullet).
#include <LinearMath/btConvexHullComputer.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec3.h"
#include "platform/memory/BlockAllocator.h"

namespace rs {

// A smash spawns a hundred pieces in one frame from a few generated meshes at
// random sizes. Bullet's hull builder snaps the points to a grid spanning their
// bounds and returns corners of that grid: a piece scaled differently usually
// lands on the same grid cells, and then its corners follow from the first
// piece's hull without building it again. Every shape is exactly the one the
// full build would give, so the game plays the same either way.
class PieceHull;

class HullCache {
public:
    HullCache();
    ~HullCache();
    HullCache(const HullCache&) = delete;
    HullCache& operator=(const HullCache&) = delete;

    // A hull shape for the mesh at this scale (the mesh must have positions).
    std::unique_ptr<btConvexHullShape> hullFor(const std::shared_ptr<Mesh>& mesh, Vec3 scale);
    // Takes a shape that is going away: a hull made here is kept to be refilled
    // for the next piece, anything else is deleted. Nothing may use it after.
    void recycle(std::unique_ptr<btCollisionShape>& shape);
    // Hulls built in full and taken from a remembered one, for the benches and tests.
    size_t fullBuilds() const { return fullBuilds_; }
    size_t reusedBuilds() const { return reusedBuilds_; }
    // Bullet's own build, from every point of the mesh: what hullFor must equal.
    static std::unique_ptr<btConvexHullShape> buildInFull(const Mesh& mesh, Vec3 scale);

private:
    // What the cache learns of a new mesh or a new grid in a later round comes
    // from the free blocks, not the heap.
    template <class T>
    using List = std::vector<T, BlockAllocator<T>>;
    using Cells = List<std::array<int32_t, 3>>;
    // The builder's grid for one set of points.
    struct Grid {
        int maxAxis = 0, medAxis = 0, minAxis = 0;
        btVector3 scaling, center;
        Cells cells;  // per point: medium, largest, smallest axis
    };
    struct Entry {
        std::weak_ptr<Mesh> mesh;  // an address may be reused once its mesh is gone
        uint32_t version = 0;
        List<Vec3> distinct;  // the mesh's distinct points, sorted
        // Points on the bounds fall either side of a grid line from one scale to
        // the next, so a mesh has a few grids: each with its verified hull.
        struct Known {
            int maxAxis = 0, medAxis = 0, minAxis = 0;
            Cells cells;
            List<int> corners;  // the hull's corners, as indices into distinct
        };
        List<Known> known;
    };
    static constexpr size_t kGridsPerMesh = 32;
    static constexpr size_t kSpareHulls = 256;
    Entry& entryFor(const std::shared_ptr<Mesh>& mesh);
    static void snap(const std::vector<btVector3>& points, Grid& grid);
    static btVector3 cornerAt(const Grid& grid, const std::array<int32_t, 3>& cell);
    std::unique_ptr<btConvexHullShape> shapeOf(const std::vector<btVector3>& corners, btVector3 min, btVector3 max);

    std::unordered_map<const Mesh*, Entry, std::hash<const Mesh*>, std::equal_to<const Mesh*>,
                       BlockAllocator<std::pair<const Mesh* const, Entry>>>
        hulls_;
    std::vector<btVector3> scaled_, corners_;  // reused for each new shape
    std::vector<std::unique_ptr<PieceHull>> spare_;
    Grid grid_;
    btConvexHullComputer computer_;
    size_t fullBuilds_ = 0, reusedBuilds_ = 0;
};

}  // namespace rs
