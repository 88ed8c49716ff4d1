#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// Scene helper on the hammer's aim ring: it goes when the hammer stops taking
// touches, so no marker is left on the table once the hammer has gone.
class AimMarker final : public Behaviour {
public:
    void onUpdate() override;
};

}  // namespace rs
