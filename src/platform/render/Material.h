#pragma once
#include <memory>
#include <string>

#include "platform/math/Color.h"

namespace rs {

// How a surface is shaded. Every kind's shader is compiled at load.
enum class ShaderKind {
    LitMatte,     // stone, wood, cloth
    Metal,        // gold, steel, the glowing crucible (emission)
    Gem,          // bright facets, coloured, strong highlights
    Unlit,        // flat colour
    Transparent,  // alpha-blended: bursts, smoke
    Additive,     // sparks, glow
};

class Material {
public:
    std::string name;
    ShaderKind shader = ShaderKind::LitMatte;
    Color color;                 // the main colour, alpha included
    Color emission{0, 0, 0, 0};  // added light (the glowing crucible)
    float smoothness = 0.3f;     // 0 rough .. 1 mirror

    bool isTransparent() const { return shader == ShaderKind::Transparent || shader == ShaderKind::Additive; }
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr makeMaterial(std::string name, ShaderKind kind, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->shader = kind;
    m->color = color;
    return m;
}

}  // namespace rs
