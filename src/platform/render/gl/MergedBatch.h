#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/gl/Gl.h"

namespace rs {

class Mesh;

// Small meshes seen once each in a frame (the pieces of a broken stone) with
// one shader: their vertices copied into one buffer, each naming its
// instance's slot (placement and material), and drawn together in one draw,
// where each would otherwise be a draw of its own.
class MergedBatch {
public:
    // Meshes of up to this many vertices are worth merging.
    static constexpr size_t kMaxVertices = 512;

    MergedBatch();
    ~MergedBatch();
    MergedBatch(const MergedBatch&) = delete;
    MergedBatch& operator=(const MergedBatch&) = delete;

    void clear(int shaderKind);
    int shaderKind() const { return shaderKind_; }
    // Adds one submesh drawn as instance slot (mirrored: its winding turned back).
    void add(const Mesh& mesh, uint32_t submesh, uint32_t slot, bool mirrored);
    bool empty() const { return indices_.empty(); }
    size_t triangles() const { return indices_.size() / 3; }
    // Uploads and draws, with the bound program.
    void draw();

private:
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
        float slot;
    };
    int shaderKind_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vertexCapacity_ = 0, indexCapacity_ = 0;
};

}  // namespace rs
