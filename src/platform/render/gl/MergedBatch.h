#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/gl/Gl.h"
#include "platform/render/gl/MeshCache.h"

namespace rs {

class Mesh;

// Small meshes seen once each in a frame (the pieces of a broken stone) with
// one shader: their vertices copied into one buffer, each naming its piece's
// number (its placement and material are the draw's instance of that number),
// and drawn together in one draw, where each would otherwise be a draw of its
// own. The copy is made again only when the pieces change, not every frame.
class MergedBatch {
public:
    // Meshes of up to this many vertices are worth merging.
    static constexpr size_t kMaxVertices = 512;

    MergedBatch();
    ~MergedBatch();
    MergedBatch(const MergedBatch&) = delete;
    MergedBatch& operator=(const MergedBatch&) = delete;

    // Starts this frame's list of pieces.
    void clear(int shaderKind);
    int shaderKind() const { return shaderKind_; }
    // Adds one submesh as the next piece (mirrored: its winding turned back);
    // gpu is the mesh's cached copy, which tells a changed mesh apart.
    void add(const MeshCache::Entry& gpu, const Mesh& mesh, uint32_t submesh, bool mirrored);
    bool empty() const { return pieces_.empty(); }
    size_t triangles() const { return indices_.size() / 3; }
    // Uploads when the pieces changed since the last draw, and draws, with the bound program.
    void draw();

private:
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
        float slot;
    };
    struct Piece {
        const MeshCache::Entry* gpu;
        uint64_t upload;
        const Mesh* mesh;
        uint32_t submesh;
        bool mirrored;
        bool operator==(const Piece& o) const {
            return gpu == o.gpu && upload == o.upload && submesh == o.submesh && mirrored == o.mirrored;
        }
    };
    void build();

    int shaderKind_ = -1;
    std::vector<Piece> pieces_, uploaded_;  // this frame's; those the buffers hold
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t vertexCapacity_ = 0, indexCapacity_ = 0;
};

}  // namespace rs
