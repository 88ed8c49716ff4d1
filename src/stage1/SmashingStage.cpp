#include "stage1/SmashingStage.h"

#include "core/RoundLayout.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Tween.h"
#include "stage1/Level_1.h"

namespace rs {

SmashingStage::SmashingStage() {
    hints.finger = 0;
    // Drag the hammer over the rocks and let go.
    hints.gesture = ScreenImage::Gesture::Swipe;
    hints.gestureReach = {0, 0.14f};
    hints.pauseAfter = 3;
}

// The strikes' gold and dust are built while the round loads, not in the frames that throw them.
void SmashingStage::prepare(RoundContext&) {
    if (Level_1* level = controller.get()) level->prewarmEffects();
}

Routine SmashingStage::leave(RoundContext&) {
    controller->level_1_passed = true;
    Transform& hammer = *Hammer;
    const Vec3 hammerPos = hammer.position();
    // A straight move, not a blend: the last frame carries it a little past.
    co_await tween(2, [&](float t) { hammer.setPosition(hammerPos + Vec3{layout::kHammerExitSpeed * t, 0, 0}); });
    hammer.gameObject().setActive(false);
    // Gold still in flight never reaches the crucible.
    if (Transform* gold = controller->GoldParent.get())
        for (int i = 0; i < gold->childCount(); ++i) destroy(gold->child(i).gameObject());
}

void SmashingStage::clear(RoundContext&) {
    destroy(*group);
    destroy(controller->gameObject());
}

}  // namespace rs
