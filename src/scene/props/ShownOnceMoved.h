#pragma once
#include "platform/math/Vec3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

// Scene helper: keeps a prop's visible part hidden while the prop waits where
// the scene put it (out of the story, at the edge of another stage's shot) and
// shows it for good the moment the prop starts to move.
class ShownOnceMoved final : public Behaviour {
public:
    Ref<GameObject> Shown;  // the part that appears

    void onStart() override;
    void onUpdate() override;

private:
    Vec3 restingPosition;
};

}  // namespace rs
