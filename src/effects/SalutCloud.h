#pragma once
#include "platform/scene/Behaviour.h"

namespace rs {

// One firework puff: drifts out in the launcher's plane and shrinks away in 1.25 s.
class SalutCloud final : public Behaviour {
public:
    float main_scale = 0;

    void onStart() override;
    Routine Anim();

    static float HalfSmoothTo(float x, float y, float t);
    static float HalfSmoothFrom(float x, float y, float t);

protected:
    Routine routineNamed(std::string_view name) override;

private:
    float scale = 0;
    float maxX = 0;
    float maxY = 0;
};

}  // namespace rs
