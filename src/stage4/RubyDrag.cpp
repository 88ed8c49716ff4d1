#include "stage4/RubyDrag.h"

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

namespace {
// Far beyond anything in the scene: a cast "without a limit" that keeps the
// backend's sums finite.
constexpr float kUnlimited = 1.0e6f;
// The setting lies under this window, centred on z = -7.689.
constexpr float kPlaneX = 0.12f;
constexpr float kWindowNear = -7.844f, kWindowFar = -7.534f;
}  // namespace

void RubyDrag::onUpdate() {
    const Input& in = input();
    if (in.pointerDown()) {
        clicked = false;
        ray = cam->screenPointToRay(in.pointerPosition());
        if (world().physics().raycast(ray, kUnlimited, hit)) clicked = true;
        lastMousePos = in.pointerPosition();
    }
    if (!in.pointerHeld()) return;

    // A drag across the whole screen width moves the gem by 1.5 units.
    v = (in.pointerPosition() - lastMousePos) / (static_cast<float>(world().screen().width) / 1.5f);
    Transform& t = transform();
    if (clicked) {
        const Vec3 p = t.position();
        t.setPosition({kPlaneX, clamp(p.y + v.y, 0.5f, 1.7f), clamp(p.z - v.x, -7.94f, -7.39f)});
    }
    const Vec3 p = t.position();
    if (p.y < layout::kGemTakenBelow && p.z > kWindowNear && p.z < kWindowFar)
        instanceOf<RoundContext>(world())->nextLevel = true;
    lastMousePos = in.pointerPosition();
}

}  // namespace rs
