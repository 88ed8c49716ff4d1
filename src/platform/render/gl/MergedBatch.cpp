/*
 * Gathers small submeshes into one vertex buffer and one index buffer so that a single call draws
 * them all. A frame runs clear(), then add() for each piece, then draw(), which calls build() only
 * when the list differs from the one the buffers hold. A piece's position in the list is its slot
 * number, written into its vertices, so order counts: the same pieces added in another order are
 * built again.
 */
#include "platform/render/gl/MergedBatch.h"

#include <cstddef>
#include <utility>

#include "platform/geometry/Mesh.h"
#include "platform/render/gl/DynamicBuffer.h"
#include "platform/render/gl/VertexAttribute.h"

namespace rs {

MergedBatch::MergedBatch() {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    constexpr GLsizei stride = sizeof(Vertex);
    floatAttribute(0, 3, stride, offsetof(Vertex, position));
    floatAttribute(1, 3, stride, offsetof(Vertex, normal));
    floatAttribute(2, 2, stride, offsetof(Vertex, uv));
    floatAttribute(3, 1, stride, offsetof(Vertex, slot));
    // The vertex array records this element buffer binding, so it is made while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBindVertexArray(0);
}

MergedBatch::~MergedBatch() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

// The buffers and uploaded_ stay as they are, so adding the same pieces again costs no upload.
void MergedBatch::clear(int shaderKind) {
    shaderKind_ = shaderKind;
    pieces_.clear();
}

void MergedBatch::add(const MeshCache::Entry& gpu, const Mesh& mesh, uint32_t submesh, bool mirrored) {
    // The upload number is copied now: if the cache refills this entry later, the next frame's
    // piece compares unequal and forces a build.
    pieces_.push_back({&gpu, gpu.upload, &mesh, submesh, mirrored});
}

void MergedBatch::build() {
    vertices_.clear();
    indices_.clear();
    for (size_t slot = 0; slot < pieces_.size(); ++slot) {
        const Piece& piece = pieces_[slot];
        const Mesh& mesh = *piece.mesh;
        // Indices count from the piece's own first vertex; base shifts them. After a first piece
        // of 24 vertices, index 5 of the second becomes 29.
        const uint32_t base = static_cast<uint32_t>(vertices_.size());
        const size_t count = mesh.positions.size();
        const float slotValue = static_cast<float>(slot);
        for (size_t k = 0; k < count; ++k) {
            const Vec3 p = mesh.positions[k];
            const Vec3 n = k < mesh.normals.size() ? mesh.normals[k] : Vec3::up();
            const Vec2 uv = k < mesh.uvs.size() ? mesh.uvs[k] : Vec2{};
            vertices_.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, slotValue});
        }
        const std::vector<uint32_t>& tris = mesh.submeshes[piece.submesh];
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            uint32_t i0 = tris[t], i1 = tris[t + 1], i2 = tris[t + 2];
            // One index out of range collapses the whole triangle to a point, which draws nothing.
            if (i0 >= count || i1 >= count || i2 >= count) i0 = i1 = i2 = 0;
            // A mirroring matrix reverses the winding; swapping two corners turns it back, so one
            // front face setting serves the whole batch.
            if (piece.mirrored) std::swap(i1, i2);
            indices_.push_back(base + i0);
            indices_.push_back(base + i1);
            indices_.push_back(base + i2);
        }
    }
    uploadDynamic(GL_ARRAY_BUFFER, vbo_, vertexCapacity_, vertices_.data(), vertices_.size() * sizeof(Vertex));
    uploadDynamic(GL_ELEMENT_ARRAY_BUFFER, ibo_, indexCapacity_, indices_.data(), indices_.size() * sizeof(uint32_t));
    uploaded_ = pieces_;
}

void MergedBatch::draw() {
    glBindVertexArray(vao_);
    // The vertex array is bound first because element buffer bindings made during the upload
    // belong to it. triangles() counts what was last built, so it matches this frame's pieces only
    // after this.
    if (pieces_ != uploaded_) build();
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr, 1);
}

}  // namespace rs
