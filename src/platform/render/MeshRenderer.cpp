/*
 * Material access is copy on write: owned_ runs alongside materials_ and marks the entries already
 * copied for this renderer. Setting a material clears its mark, so the next writing access copies
 * it again.
 */
#include "platform/render/MeshRenderer.h"

namespace rs {

Material& MeshRenderer::ownCopy(size_t i) {
    // The constructor fills materials_ without touching owned_, so the lengths are evened out
    // here; new marks start as shared.
    owned_.resize(materials_.size(), false);
    if (!owned_[i]) {
        materials_[i] = std::allocate_shared<Material>(BlockAllocator<Material>(), *materials_[i]);
        owned_[i] = true;
    }
    return *materials_[i];
}

Material& MeshRenderer::material() {
    if (materials_.empty()) {
        materials_.push_back(std::allocate_shared<Material>(BlockAllocator<Material>()));
        owned_.assign(1, true);
    }
    return ownCopy(0);
}

void MeshRenderer::setMaterial(MaterialPtr m) {
    if (materials_.empty()) materials_.push_back(nullptr);
    owned_.resize(materials_.size(), false);
    materials_[0] = std::move(m);
    owned_[0] = false;
}

MeshRenderer::MaterialList& MeshRenderer::materials() {
    for (size_t i = 0; i < materials_.size(); ++i) ownCopy(i);
    return materials_;
}

void MeshRenderer::setMaterials(const std::vector<MaterialPtr>& m) {
    materials_.assign(m.begin(), m.end());
    owned_.assign(materials_.size(), false);
}

}  // namespace rs
