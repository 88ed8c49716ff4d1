#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// Sits with a trigger on the brush head: every piece of dirt it touches goes.
class Polishing final : public Behaviour {
public:
    void onTriggerStay(Collider& other) override;
};

}  // namespace rs
