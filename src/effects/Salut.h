#pragma once
#include <vector>

#include "platform/math/Color.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

// The finale's firework launcher: after its delay it faces the camera and
// bursts into 30 sparks and 12 puffs, which animate and remove themselves.
class Salut final : public Behaviour {
public:
    float main_scale = 1;
    std::vector<Color> colors;
    Ref<GameObject> cam;
    const Template* CloudPrefab = nullptr;
    const Template* PartPrefab = nullptr;
    float delay = 0;

    static constexpr int kSparks = 30;
    static constexpr int kPuffs = 12;

    void onCreate() override;
    void onStart() override;
    Routine Anim();

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs
