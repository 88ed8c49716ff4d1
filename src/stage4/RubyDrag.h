#pragma once
#include "platform/math/Ray.h"
#include "platform/math/Vec2.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class Camera;

// Setting the gem: the player drags the finished gem down into the ring's
// setting, in a vertical plane within fixed limits.
class RubyDrag final : public Behaviour {
public:
    Ref<Camera> cam;

    void onUpdate() override;

    bool Clicked() const { return clicked; }

private:
    Vec2 lastMousePos;
    bool clicked = false;
    Vec2 v;
    RaycastHit hit;
    Ray ray;
};

}  // namespace rs
