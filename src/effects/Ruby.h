#pragma once
#include <string_view>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class Transform;

// The gem coming out of the last rock: rises, hovers, glides onto the plate
// and stays there, carried by it.
class Ruby final : public Behaviour {
public:
    float delay = 0;       // kept from the template; 0 gives a half-second hover
    Ref<Transform> plate;  // where it comes to rest

    void onStart() override;
    Routine MainAnim();

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs
