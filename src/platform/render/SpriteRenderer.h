#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

namespace rs {

// A camera-facing quad in the world (puffs, glows, fireworks sparks).
class SpriteRenderer final : public Component {
public:
    enum class Shape { Disc, SoftDisc, Square, Star };
    Color color;
    Vec2 size{1, 1};  // world units before the object's scale
    Shape shape = Shape::SoftDisc;
    bool additive = false;
};

}  // namespace rs
