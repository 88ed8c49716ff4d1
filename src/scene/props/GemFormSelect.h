#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// Scene helper on the gem holder: of its three gem forms, only this round's
// (stored count % 3) is shown. Nothing in the round shows a gem form later,
// so the scene picks it as it comes up.
class GemFormSelect final : public Behaviour {
public:
    void onCreate() override;
};

}  // namespace rs
