#pragma once
#include <string_view>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class MeshRenderer;

// The flash at the hammer's impact: swells and fades, sooner and bigger for a
// stronger swing, then removes itself.
class FX_Boom final : public Behaviour {
public:
    float scale = 0;  // swing strength 0..1, set by the creator

    void onCreate() override;
    void onStart() override;
    Routine ManiAnim();

protected:
    Routine routineNamed(std::string_view name) override;

private:
    Ref<MeshRenderer> meshRenderer;
};

}  // namespace rs
