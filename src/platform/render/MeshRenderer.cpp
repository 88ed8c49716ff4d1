#include "platform/render/MeshRenderer.h"

namespace rs {

Material& MeshRenderer::material() {
    if (materials_.empty()) materials_.push_back(std::make_shared<Material>());
    owned_.resize(materials_.size(), false);
    if (!owned_[0]) {
        materials_[0] = std::make_shared<Material>(*materials_[0]);
        owned_[0] = true;
    }
    return *materials_[0];
}

void MeshRenderer::setMaterial(MaterialPtr m) {
    if (materials_.empty()) materials_.push_back(nullptr);
    owned_.resize(materials_.size(), false);
    materials_[0] = std::move(m);
    owned_[0] = false;
}

std::vector<MaterialPtr>& MeshRenderer::materials() {
    owned_.resize(materials_.size(), false);
    for (size_t i = 0; i < materials_.size(); ++i)
        if (!owned_[i]) {
            materials_[i] = std::make_shared<Material>(*materials_[i]);
            owned_[i] = true;
        }
    return materials_;
}

void MeshRenderer::setMaterials(std::vector<MaterialPtr> m) {
    materials_ = std::move(m);
    owned_.assign(materials_.size(), false);
}

}  // namespace rs
