#pragma once
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

namespace rs {

// Generated meshes with normals and uvs, centred on the origin unless noted.
// Triangles wind clockwise seen from the side their normals face (the
// left-handed convention Mesh::recalculateNormals uses).
class MeshBuilder {
public:
    using MeshPtr = std::shared_ptr<Mesh>;

    // Axis-aligned box of the given full size; hard edges (24 vertices).
    static MeshPtr box(Vec3 size = Vec3::one());
    // Latitude-longitude sphere.
    static MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // Subdivided icosahedron: even triangles, good for rocks and gems.
    static MeshPtr icosphere(float radius = 0.5f, int subdivisions = 2);
    // Along y, base at -height/2. Different radii make a cone or frustum.
    static MeshPtr cylinder(float radiusBottom = 0.5f, float radiusTop = 0.5f, float height = 1, int segments = 24,
                            bool caps = true);
    // Ring lying in the xz plane around the y axis.
    static MeshPtr torus(float majorRadius = 0.5f, float minorRadius = 0.15f, int majorSegments = 32,
                         int minorSegments = 12);
    // Ground plane in xz facing +y, subdivided into a grid.
    static MeshPtr plane(float width = 1, float depth = 1, int cellsX = 1, int cellsZ = 1);
    // Upright quad in xy facing -z (towards an unrotated camera).
    static MeshPtr quad(float width = 1, float height = 1);
    // Surface of revolution around y from a profile of (radius, y) points,
    // bottom to top. Normals follow the profile's outward side.
    static MeshPtr lathe(const std::vector<Vec2>& profile, int segments = 32);

    // Every triangle gets its own vertices and face normal (crisp facets).
    static MeshPtr flatShaded(const Mesh& source);
    // Moves, turns and scales the vertices in place (normals follow).
    static void transform(Mesh& mesh, Vec3 translate, const Quat& rotate = Quat::identity(), Vec3 scale = Vec3::one());
    // Appends b to a as one more submesh, or into the last one when asNewSubmesh is false.
    static void append(Mesh& a, const Mesh& b, bool asNewSubmesh = false);
};

}  // namespace rs
