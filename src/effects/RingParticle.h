#pragma once
#include <string_view>

#include "platform/scene/Behaviour.h"

namespace rs {

// A metal shaving thrown out of the drill hole. Every 3 s it looks around its
// centre and removes itself when it touches nothing, so only the pieces that
// came to rest on something stay.
class RingParticle final : public Behaviour {
public:
    void onStart() override;

    Routine MainAnim();

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs
