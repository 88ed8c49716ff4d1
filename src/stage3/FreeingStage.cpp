#include "stage3/FreeingStage.h"

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "stage3/Level_3.h"

namespace rs {

FreeingStage::FreeingStage() {
    hints.finger = 1;
    // Held down, the pick keeps jabbing; moving steers it round the crust.
    hints.gesture = ScreenImage::Gesture::Poke;
    hints.gestureReach = {0.08f, -0.04f};
}

bool FreeingStage::playsThisRound(const RoundContext& round) const { return round.TEST_level_3; }

void FreeingStage::prepare(RoundContext& round) {
    // The shell of this round's material around the cradle of this round's form.
    Transform& shell = *controller->MyObject;
    shell.child(round.material() + 3).gameObject().setActive(true);
    shell.child(0).child(round.form()).gameObject().setActive(true);
}

Routine FreeingStage::enter(RoundContext& round, Stage* previous) {
    Ref<Stage> before(previous);
    if (previous) co_await previous->leave(round);
    group->setActive(true);
    round.dressGem();
    co_await tween(2, [&](float t) { round.followCamera(t / 2); });
    if (Stage* b = before.get()) b->clear(round);
}

void FreeingStage::begin(RoundContext& round) {
    controller->gameObject().setActive(true);
    controller->GemMaterial = round.GemMaterials[round.material()];
}

Routine FreeingStage::leave(RoundContext& round) {
    // This object goes at the end of this frame: what follows uses only what it holds here.
    World& w = world();
    Transform& pick = *controller->Pencil;
    GameObject& props = *group;
    w.destroy(controller->gameObject());
    const Vec3 pickStart = pick.position();
    // A straight move, not a blend: the last frame carries it a little past.
    co_await tween(1, [&](float t) {
        round.followCamera(t);
        pick.setPosition(pickStart + Vec3{0, -layout::kPickExitSpeed * t, 0});
    });
    w.destroy(pick.gameObject());
    w.destroy(props);
}

void FreeingStage::skip(RoundContext& round) {
    // Switched on only to register: it is gone before its first frame.
    begin(round);
    destroy(controller->gameObject());
    destroy(controller->Pencil->gameObject());
    destroy(*group);
}

}  // namespace rs
