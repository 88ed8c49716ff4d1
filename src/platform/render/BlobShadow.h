#pragma once
#include "platform/scene/Component.h"

namespace rs {

// A soft dark disc on the shadow-taking surface under this object's origin:
// as wide as the prop at rest, wider and fainter the higher it is lifted.
class BlobShadow final : public Component {
public:
    // Both before the object's scale.
    float radius = 0.3f;     // at rest
    float restHeight = 0;    // the origin's height above the surface when the prop rests on it
    float strength = 0.45f;  // the disc's darkness at its centre, at rest
};

}  // namespace rs
