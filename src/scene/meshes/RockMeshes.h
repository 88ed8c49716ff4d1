#pragma once
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

namespace rs {

class Random;

// Generated shapes of stage 1: stones that split into convex pieces fitting
// together, stone shards, gold nuggets and cut gems. Flat-shaded facets.
namespace stonegen {

struct Plane {
    Vec3 n;   // outward, unit
    float d;  // points x inside satisfy dot(n, x) <= d
};

// A convex polyhedron as the list of its face polygons (outward order free).
struct Polytope {
    std::vector<std::vector<Vec3>> faces;
    bool empty() const { return faces.empty(); }
    Vec3 centroid() const;
    void clip(const Plane& p);
};

Polytope box(Vec3 halfSize);
// Flat-shaded triangles of the faces, moved by -origin; normals outward.
std::shared_ptr<Mesh> toMesh(const Polytope& p, Vec3 origin, const char* name);

struct Piece {
    std::shared_ptr<Mesh> mesh;  // centred on its own centroid
    Vec3 centre;                 // centroid in the stone's space
    float size = 0;              // largest extent
};
struct Stone {
    std::shared_ptr<Mesh> whole;  // the stone before it breaks
    std::vector<Piece> pieces;    // fit together into the whole
};

// A faceted convex blob of the given radii cut by planes into `cells` pieces
// around random seeds (Voronoi cells), lifted by `lift`.
Stone makeStone(Random& rng, Vec3 radii, int facets, int cells, float lift, const char* name);

// A sliver: a thin, sharp convex piece about one unit long.
std::shared_ptr<Mesh> makeShard(Random& rng, const char* name);
// A lumpy rounded nugget about one unit across.
std::shared_ptr<Mesh> makeNugget(Random& rng, const char* name);
// A cut gem from its girdle outline (xz, about unit size): table, crown,
// girdle, pavilion down to a point. The point is at y = 0.
std::shared_ptr<Mesh> makeGem(const std::vector<Vec2>& outline, float table, float crown, float girdle, float pavilion,
                              const char* name);
std::vector<Vec2> roundOutline(int sides, float rx, float rz, float phase = 0);
std::vector<Vec2> cutCornerOutline(float hx, float hz, float cut);

}  // namespace stonegen
}  // namespace rs
