#pragma once
#include <cstdint>
#include <vector>

#include "platform/math/Mat4.h"
#include "platform/render/gl/Gl.h"

namespace rs {

class Material;
class Mesh;

// Small meshes seen once each in a frame (the pieces of a broken stone) with
// one material: their triangles moved into world space on the CPU and drawn
// together in one draw, where each would otherwise be a draw of its own.
class MergedBatch {
public:
    // Meshes of up to this many vertices are worth merging.
    static constexpr size_t kMaxVertices = 512;

    MergedBatch();
    ~MergedBatch();
    MergedBatch(const MergedBatch&) = delete;
    MergedBatch& operator=(const MergedBatch&) = delete;

    void clear(const Material* material);
    const Material* material() const { return material_; }
    // Adds one submesh as placed by model (mirrored: its winding turned back).
    void add(const Mesh& mesh, uint32_t submesh, const Mat4& model, bool mirrored);
    bool empty() const { return indices_.empty(); }
    size_t triangles() const { return indices_.size() / 3; }
    // Uploads and draws, with the bound program and an identity instance.
    void draw();

private:
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
    };
    const Material* material_ = nullptr;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vertexCapacity_ = 0, indexCapacity_ = 0;
};

}  // namespace rs
