#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// Sits with a trigger on the pick and reports what the pick touches.
class Pencil final : public Behaviour {
public:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace rs
