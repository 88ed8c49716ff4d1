/*
 * Keeps one vertex array with its two buffers per mesh, found by the mesh's address. get() returns
 * the entry at once while the mesh and its version are unchanged, and otherwise refills the same
 * GL objects. The entries hold weak references, so the cache keeps no mesh alive; prune() frees
 * what dead meshes left behind.
 */
#include "platform/render/gl/MeshCache.h"

#include "platform/geometry/Mesh.h"
#include "platform/render/gl/VertexAttribute.h"

namespace rs {

MeshCache::~MeshCache() {
    for (auto& [key, e] : entries_) release(e);
}

// Entry has no destructor that frees GL objects, so this must run before an entry is dropped, with
// the context current.
void MeshCache::release(Entry& e) {
    glDeleteVertexArrays(1, &e.vao);
    glDeleteBuffers(1, &e.vbo);
    glDeleteBuffers(1, &e.ibo);
}

MeshCache::Entry& MeshCache::get(const std::shared_ptr<Mesh>& mesh) {
    // A new address gets an empty entry whose vao is 0. References into the map survive later
    // insertions, but not the erasing of their entry by prune().
    Entry& g = entries_[mesh.get()];
    // Same address but another mesh (the old one died): upload afresh.
    const bool sameMesh = !g.source.owner_before(mesh) && !mesh.owner_before(g.source) && !g.source.expired();
    // Neither pointer ordering before the other means that both share one owner, which a bare
    // address could not tell.
    if (g.vao && sameMesh && g.version == mesh->version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        constexpr GLsizei stride = 8 * sizeof(float);
        floatAttribute(0, 3, stride, 0);
        floatAttribute(1, 3, stride, 3 * sizeof(float));
        floatAttribute(2, 2, stride, 6 * sizeof(float));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    g.source = mesh;
    g.version = mesh->version();
    // Counted up before use, so 0 means never uploaded and no two uploads share a number.
    // MergedBatch relies on this to notice changed contents.
    g.upload = ++uploads_;
    g.boundsMin = mesh->boundsMin();
    g.boundsMax = mesh->boundsMax();
    const Mesh& m = *mesh;
    const size_t n = m.positions.size();
    std::vector<float>& verts = vertexScratch_;
    verts.clear();
    verts.reserve(n * 8);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = m.positions[i];
        const Vec3 nn = i < m.normals.size() ? m.normals[i] : Vec3::up();
        const Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2{};
        const float v[8] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y};
        verts.insert(verts.end(), v, v + 8);
    }
    std::vector<uint32_t>& indices = indexScratch_;
    indices.clear();
    g.submeshes.clear();
    for (const auto& s : m.submeshes) {
        const uint32_t first = static_cast<uint32_t>(indices.size());
        // A bad index becomes 0 so that the GPU never reads past the vertices; the index count is
        // unchanged.
        for (uint32_t idx : s) indices.push_back(idx < n ? idx : 0);
        // The count is cut to whole triangles while first counts every index: 7 indices give a
        // count of 6, and the next submesh starts 7 further on.
        g.submeshes.emplace_back(first, static_cast<uint32_t>(s.size() / 3 * 3));
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // A refill leaves no vertex array bound, so a caller that tracks the binding through GlState
    // must call vertexArrayUnknown().
    glBindVertexArray(0);
    return g;
}

void MeshCache::prune() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.source.expired()) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace rs
