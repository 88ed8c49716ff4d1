#pragma once
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace rs {

// Draws a mesh with one material per submesh. Writing through material()
// first gives this renderer its own copy, leaving the shared one alone.
// Renderers come and go with every rock piece: their lists and copies are
// kept off the heap.
class MeshRenderer final : public Component {
public:
    using MaterialList = std::vector<MaterialPtr, BlockAllocator<MaterialPtr>>;

    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, MaterialPtr material) : mesh_(std::move(mesh)) {
        materials_.push_back(std::move(material));
    }

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }

    // The first material, made this renderer's own on first use.
    Material& material();
    const MaterialPtr& sharedMaterial() const { return materials_.at(0); }
    void setMaterial(MaterialPtr m);  // replaces the first material
    // All materials, each made this renderer's own.
    MaterialList& materials();
    const MaterialList& sharedMaterials() const { return materials_; }
    void setMaterials(const std::vector<MaterialPtr>& m);

    // The top of this surface takes the blob shadows of the props above it.
    bool receiveShadows = false;

private:
    Material& ownCopy(size_t i);

    std::shared_ptr<Mesh> mesh_;
    MaterialList materials_;
    std::vector<bool, BlockAllocator<bool>> owned_;
};

}  // namespace rs
