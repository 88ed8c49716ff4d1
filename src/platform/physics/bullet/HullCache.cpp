/*
 * Makes convex hull shapes for scaled meshes, building a hull only when no remembered one fits.
 * hullFor scales the mesh's distinct points, snaps them to the builder's grid and compares the
 * cells with those kept for that mesh; a match yields the corners by arithmetic, a miss runs the
 * builder and remembers the result if it can be reproduced bit for bit. Either way shapeOf fills a
 * spare or new shape, and recycle brings shapes back. The scratch lists, grid and builder are
 * members overwritten by each call, so calls must not overlap.
 */
#include "platform/physics/bullet/HullCache.h"

#include <algorithm>
#include <cstring>

namespace rs {

namespace {

// Bullet keeps a margin around convex shapes; small pieces need a small one.
void setMarginForSize(btConvexHullShape& hull) {
    // The measured box includes the margin the shape has on entry, so a shape must arrive with
    // Bullet's starting margin for equal hulls to get equal margins. A measured smallest half
    // extent of 0.1 gives 0.004; 0.5 gives 0.02, cut to 0.01.
    btVector3 mn, mx;
    hull.getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 ext = (mx - mn) * 0.5f;
    const float smallestHalfExtent = std::max(1e-4f, std::min({ext.x(), ext.y(), ext.z()}));
    hull.setMargin(std::clamp(smallestHalfExtent * 0.04f, 0.001f, 0.01f));
}

bool lexLess(Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z))); }
bool lexLess(const btVector3& a, const btVector3& b) {
    return a.x() < b.x() || (a.x() == b.x() && (a.y() < b.y() || (a.y() == b.y() && a.z() < b.z())));
}

// Stricter than ==, which takes 0 and -0 as equal; the unused fourth component is left out.
bool sameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), sizeof(btScalar)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(btScalar)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(btScalar)) == 0;
}

}  // namespace

// A hull whose bounds were taken from the points it was built from, as Bullet's
// own build leaves them. Refilled in place when a piece is made again.
class PieceHull final : public btConvexHullShape {
public:
    // Resets what the last use left behind: points, user pointer, margin and cached box. The
    // bounds are passed in because they belong to all the points, not just the hull's corners.
    void refill(const std::vector<btVector3>& corners, const btVector3& min, const btVector3& max) {
        m_unscaledPoints.resize(static_cast<int>(corners.size()));
        for (size_t i = 0; i < corners.size(); ++i)
            m_unscaledPoints[static_cast<int>(i)] = btVector3(corners[i].x(), corners[i].y(), corners[i].z());
        setUserPointer(nullptr);
        // The bounds carry the margin a new shape starts with.
        setMargin(CONVEX_DISTANCE_MARGIN);
        const btVector3 margin(getMargin(), getMargin(), getMargin());
        setCachedLocalAabb(min - margin, max + margin);
    }
};

HullCache::Entry& HullCache::entryFor(const std::shared_ptr<Mesh>& mesh) {
    // Entries are keyed by address, so the weak pointer and version must both still match. If not,
    // the whole entry is replaced, remembered grids included, since their corner indices belong to
    // the old points.
    Entry& e = hulls_[mesh.get()];
    if (e.mesh.lock() == mesh && e.version == mesh->version()) return e;
    e = Entry{};
    e.mesh = mesh;
    e.version = mesh->version();
    e.distinct.assign(mesh->positions.begin(), mesh->positions.end());
    std::sort(e.distinct.begin(), e.distinct.end(), [](Vec3 a, Vec3 b) { return lexLess(a, b); });
    e.distinct.erase(std::unique(e.distinct.begin(), e.distinct.end()), e.distinct.end());
    return e;
}

// The same arithmetic as Bullet's hull builder uses to place points on its grid.
void HullCache::snap(const std::vector<btVector3>& points, Grid& grid) {
    btVector3 min(btScalar(1e30), btScalar(1e30), btScalar(1e30)),
        max(btScalar(-1e30), btScalar(-1e30), btScalar(-1e30));
    for (const btVector3& p : points) {
        min.setMin(p);
        max.setMax(p);
    }
    btVector3 s = max - min;
    grid.maxAxis = s.maxAxis();
    grid.minAxis = s.minAxis();
    if (grid.minAxis == grid.maxAxis) grid.minAxis = (grid.maxAxis + 1) % 3;
    grid.medAxis = 3 - grid.maxAxis - grid.minAxis;
    // The longest axis spans 10216 steps, so cells run from about -5108 to 5108. With an extent of
    // 10.216 a step is 0.001, and a point 0.0025 from the centre is cut to cell 2.
    s /= btScalar(10216);
    if (((grid.medAxis + 1) % 3) != grid.maxAxis) s *= -1;
    grid.scaling = s;
    // A flat axis has step 0 and keeps it, which puts every point in cell 0 instead of dividing by
    // zero.
    for (int i = 0; i < 3; ++i)
        if (s[i] != 0) s[i] = btScalar(1) / s[i];
    grid.center = (min + max) * btScalar(0.5);
    grid.cells.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const btVector3 p = (points[i] - grid.center) * s;
        grid.cells[i] = {static_cast<int32_t>(p[grid.medAxis]), static_cast<int32_t>(p[grid.maxAxis]),
                         static_cast<int32_t>(p[grid.minAxis])};
    }
}

btVector3 HullCache::cornerAt(const Grid& grid, const std::array<int32_t, 3>& cell) {
    btVector3 p;
    p[grid.medAxis] = btScalar(cell[0]);
    p[grid.maxAxis] = btScalar(cell[1]);
    p[grid.minAxis] = btScalar(cell[2]);
    return p * grid.scaling + grid.center;
}

std::unique_ptr<btConvexHullShape> HullCache::shapeOf(const std::vector<btVector3>& corners, btVector3 min,
                                                      btVector3 max) {
    std::unique_ptr<PieceHull> hull;
    if (!spare_.empty()) {
        hull = std::move(spare_.back());
        spare_.pop_back();
    } else {
        hull = std::make_unique<PieceHull>();
    }
    hull->refill(corners, min, max);
    // Must follow refill, whose cached box and margin it measures.
    setMarginForSize(*hull);
    return hull;
}

void HullCache::recycle(std::unique_ptr<btCollisionShape>& shape) {
    // Only a PieceHull can be refilled; a plain hull from buildInFull, or one arriving when the
    // spares are full, is deleted by the reset below. The caller's pointer ends up empty in each
    // case.
    if (auto* hull = dynamic_cast<PieceHull*>(shape.get()); hull && spare_.size() < kSpareHulls) {
        shape.release();
        spare_.emplace_back(hull);
    }
    shape.reset();
}

// Defined here because spare_ owns PieceHull objects, a type the header only declares.
HullCache::HullCache() = default;
HullCache::~HullCache() = default;

std::unique_ptr<btConvexHullShape> HullCache::buildInFull(const Mesh& mesh, Vec3 scale) {
    // Flat-shaded meshes repeat each corner: hull the distinct points only.
    std::vector<Vec3> pts;
    pts.reserve(mesh.positions.size());
    for (const Vec3& p : mesh.positions) pts.push_back(rs::scale(p, scale));
    std::sort(pts.begin(), pts.end(), [](Vec3 a, Vec3 b) { return lexLess(a, b); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    auto hull = std::make_unique<btConvexHullShape>();
    for (const Vec3& p : pts) hull->addPoint(btVector3(p.x, p.y, p.z), false);
    // Before the points are reduced to corners, so the box comes from all of them; hullFor passes
    // its own min and max to match.
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    setMarginForSize(*hull);
    return hull;
}

std::unique_ptr<btConvexHullShape> HullCache::hullFor(const std::shared_ptr<Mesh>& mesh, Vec3 scale) {
    Entry& e = entryFor(mesh);
    scaled_.clear();
    btVector3 min(btScalar(1e30), btScalar(1e30), btScalar(1e30)),
        max(btScalar(-1e30), btScalar(-1e30), btScalar(-1e30));
    for (const Vec3& p : e.distinct) {
        const Vec3 q = rs::scale(p, scale);
        scaled_.emplace_back(q.x, q.y, q.z);
        // The bounds the full build takes from its points before hulling them.
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], scaled_.back()[i]);
            max[i] = std::max(max[i], scaled_.back()[i]);
        }
    }
    // A mirror, or a scale that rounds two close points together, changes the
    // order: sorted again, the list is the full build's distinct points once more.
    for (size_t i = 1; i < scaled_.size(); ++i)
        if (!lexLess(scaled_[i - 1], scaled_[i])) {
            // With an x scale of -1, sorted x values 1, 2 become -1, -2. One sort settles the
            // whole list, hence the break.
            std::sort(scaled_.begin(), scaled_.end(),
                      [](const btVector3& a, const btVector3& b) { return lexLess(a, b); });
            scaled_.erase(std::unique(scaled_.begin(), scaled_.end(),
                                      [](const btVector3& a, const btVector3& b) {
                                          return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
                                      }),
                          scaled_.end());
            break;
        }

    snap(scaled_, grid_);
    corners_.clear();
    for (const Entry::Known& k : e.known) {
        // Cells are compared in list order, as the remembered corners are indices into that list.
        // With the same axes and cells only the step and centre differ, and cornerAt applies this
        // piece's own.
        if (grid_.maxAxis != k.maxAxis || grid_.medAxis != k.medAxis || grid_.minAxis != k.minAxis ||
            grid_.cells != k.cells)
            continue;
        ++reusedBuilds_;
        for (int i : k.corners) corners_.push_back(cornerAt(grid_, grid_.cells[static_cast<size_t>(i)]));
        return shapeOf(corners_, min, max);
    }

    ++fullBuilds_;
    computer_.compute(&scaled_[0].x(), sizeof(btVector3), static_cast<int>(scaled_.size()), 0, 0);
    for (int k = 0; k < computer_.vertices.size(); ++k) corners_.push_back(computer_.vertices[k]);
    // Remembered only when the corners follow from the grid exactly as worked out here.
    bool exact = !corners_.empty();
    // Each corner must name a source point whose cell gives back the same bits. If one fails, the
    // hull is still used this time but not remembered.
    for (int k = 0; exact && k < computer_.vertices.size(); ++k) {
        const int from = computer_.original_vertex_index[k];
        exact = from >= 0 && static_cast<size_t>(from) < grid_.cells.size() &&
                sameBits(cornerAt(grid_, grid_.cells[static_cast<size_t>(from)]), corners_[static_cast<size_t>(k)]);
    }
    if (exact && e.known.size() < kGridsPerMesh) {
        Entry::Known& k = e.known.emplace_back();
        k.maxAxis = grid_.maxAxis;
        k.medAxis = grid_.medAxis;
        k.minAxis = grid_.minAxis;
        k.cells = grid_.cells;
        k.corners.assign(computer_.original_vertex_index.size(), 0);
        for (int i = 0; i < computer_.original_vertex_index.size(); ++i)
            k.corners[static_cast<size_t>(i)] = computer_.original_vertex_index[i];
    }
    if (corners_.empty()) return buildInFull(*mesh, scale);
    return shapeOf(corners_, min, max);
}

}  // namespace rs
