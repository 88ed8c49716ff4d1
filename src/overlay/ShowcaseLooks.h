#pragma once
#include <array>
#include <memory>
#include <vector>

#include "platform/geometry/Mesh.h"
#include "platform/math/Vec3.h"
#include "platform/render/Material.h"

namespace rs {

// How the finished rings and their gems look, as the round's own props are
// made: the showcase draws every ring kept from these meshes and materials.
struct ShowcaseLooks {
    struct Part {
        std::shared_ptr<Mesh> mesh;
        std::vector<MaterialPtr> materials;
        Vec3 position, euler, scale{1, 1, 1};  // in the ring
    };
    struct Ring {
        std::vector<Part> parts;                  // band, setting
        Vec3 seatPosition, seatEuler, seatScale;  // where its gem sits
    };
    std::array<Ring, 3> rings;                  // by form
    std::array<std::shared_ptr<Mesh>, 3> gems;  // the cut of each form
    std::array<MaterialPtr, 2> gemMaterials;    // by material

    bool complete() const {
        for (const Ring& r : rings)
            if (r.parts.empty()) return false;
        for (const auto& g : gems)
            if (!g) return false;
        return gemMaterials[0] && gemMaterials[1];
    }
};

}  // namespace rs
