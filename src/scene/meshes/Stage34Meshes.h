#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec3.h"

namespace rs {

// Generated shapes of the gem stages: the three gem cuts, rock lumps and
// chips, dirt, the pick's two looks and the brush.
namespace stage34mesh {

using MeshPtr = std::shared_ptr<Mesh>;

// A cut gem, crown towards -y: the holder stands upside down (x at -180), so
// the crown faces up in the world. `look` has crisp facets; `collider` has
// the same surface with normals smoothed across the facets, so a brush
// sliding over it turns smoothly instead of snapping from facet to facet.
struct GemShape {
    MeshPtr look;
    MeshPtr collider;
};
// form 0: round brilliant, 1: square cushion, 2: oval. girdle = half width.
GemShape gem(int form, float girdle);

// A rough stone lump of about the given radius, crisp facets.
MeshPtr rockLump(uint32_t seed, float radius);
// A small sharp shard, crisp facets.
MeshPtr shard(uint32_t seed, float size);
// A flattened crumb of dirt that sits on a surface (its +z points out).
MeshPtr dirtCrumb(uint32_t seed, float size);
// A shallow stone cup cradling the gem from below (world down = local +y,
// since it sits upright in the upright holder: opening towards +y).
MeshPtr cradle(float innerRadius, float depth);

// The pick's looks, pointing along +z with the point at the origin.
MeshPtr steelPick(float length);
MeshPtr pencilTool(float length);
// The brush: handle behind the head along -z; head a bristle disc facing +z.
MeshPtr brushHandle(float length);
MeshPtr brushHead(float radius);

// Points spread evenly over a sphere (golden-angle spiral).
std::vector<Vec3> spherePoints(int count, float radius);
// Mean distance from each point to its nearest neighbour.
float meanNearest(const std::vector<Vec3>& points);

// Random points on a mesh's surface, weighted by triangle area, with the
// smoothed normal there, kept only where the normal leans towards `facing`
// by at least minDot (the sides a camera above can see). Deterministic for a seed.
struct SurfacePoint {
    Vec3 position;
    Vec3 normal;
};
std::vector<SurfacePoint> surfacePoints(const Mesh& mesh, int count, uint32_t seed, float minSpacing,
                                        Vec3 facing = Vec3::up(), float minDot = -1.0f);

}  // namespace stage34mesh
}  // namespace rs
