#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace rs {

// One firework spark: rises, fans out, falls 2 units below its start and shrinks away.
class SalutPart final : public Behaviour {
public:
    float main_scale = 1;
    Color color{0, 0, 0, 0};
    Vec3 startPos;

    void onStart() override;
    Routine Anim();

    static float HalfSmoothTo(float x, float y, float t);
    static float HalfSmoothFrom(float x, float y, float t);

protected:
    Routine routineNamed(std::string_view name) override;

private:
    float scale = 0;
    float maxX = 0;
    float maxZ = 0;
    float maxY = 0;
    float speed = 1;
};

}  // namespace rs
