#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/render/gl/Gl.h"

namespace rs {

class Mesh;

// The GPU copies of the meshes the renderer has drawn: uploaded on first use
// and again when the mesh's version moves; dropped some time after the mesh dies.
class MeshCache {
public:
    struct Entry {
        std::weak_ptr<Mesh> source;
        uint32_t version = 0;
        uint64_t upload = 0;  // which upload of the cache's the buffers hold
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::vector<std::pair<uint32_t, uint32_t>> submeshes;  // first index, count
        Vec3 boundsMin, boundsMax;                             // in mesh space
    };

    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh's vertex array: position, normal and uv in attributes 0..2.
    Entry& get(const std::shared_ptr<Mesh>& mesh);
    // Frees the copies of meshes that no longer exist.
    void prune();
    size_t size() const { return entries_.size(); }

private:
    static void release(Entry& e);
    std::unordered_map<const Mesh*, Entry> entries_;
    uint64_t uploads_ = 0;
    std::vector<float> vertexScratch_;
    std::vector<uint32_t> indexScratch_;
};

}  // namespace rs
