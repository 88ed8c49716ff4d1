#include "stage4/PolishingStage.h"

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"
#include "stage4/Level_4.h"

namespace rs {

PolishingStage::PolishingStage() {
    hints.finger = 1;
    // Rub the brush back and forth over the gem.
    hints.gesture = ScreenImage::Gesture::Rub;
    hints.gestureReach = {0.07f, 0.02f};
}

void PolishingStage::takeGem(RoundContext& round) {
    Transform& gem = *round.prop("Gem");
    // Child 0 of the form is the cradle, so the layers start at 1: form 2 with material 1 uses
    // gem.child(2).child(2).
    controller->Spaceship = gem.child(round.form()).child(round.material() + 1);
    gem.setParent(&group->transform());
    controller->Gem = gem;
}

Routine PolishingStage::enter(RoundContext& round, Stage* previous) {
    // The previous stage may be gone after the waits below, so it is looked up again through this
    // handle before clear.
    Ref<Stage> before(previous);
    Transform& gemForm = round.prop("Gem")->child(round.form());
    Transform& cradle = gemForm.child(0);
    if (round.TEST_level_3) {
        // Straight from the freed gem: polishing is live while the pick slides away.
        cradle.gameObject().setActive(false);
        cradle.child(0).gameObject().setActive(false);
        // Has to precede switching Level_4 on, which takes a missing Spaceship for a finished gem
        // and raises nextLevel.
        takeGem(round);
        controller->gameObject().setActive(true);
        group->setActive(true);
        // Level_3 raised this flag to end freeing; Level_4 uses the same one, so it must start
        // lowered.
        round.nextLevel = false;
        round.ended = false;
        if (previous) co_await previous->leave(round);
    } else {
        if (previous) co_await previous->leave(round);
        group->setActive(true);
        takeGem(round);
        cradle.gameObject().setActive(false);
        round.dressGem();
        co_await tween(2, [&](float t) { round.followCamera(t / 2); });
        cradle.gameObject().setActive(false);
        cradle.child(0).gameObject().setActive(false);
    }
    if (Stage* b = before.get()) b->clear(round);
}

void PolishingStage::begin(RoundContext&) { controller->gameObject().setActive(true); }

Routine PolishingStage::leave(RoundContext& round) {
    // This object goes at the end of this frame: what follows uses only what it holds here.
    World& w = world();
    Transform& gem = *round.prop("Gem");
    // Still under group, the gem would be destroyed with it. Its dirt layer moves out along with
    // it and so needs its own destroy below.
    gem.setParent(nullptr);
    const Ref<Transform> brush = controller->Brush;
    brush->setParent(nullptr);
    if (AudioSource* s = controller->PolishSound.get()) w.destroy(s->gameObject());
    const Ref<Transform> layer = controller->Spaceship;  // with whatever dirt is left on it
    w.destroy(controller->gameObject());
    w.destroy(*group);
    if (Transform* l = layer.get()) w.destroy(l->gameObject());
    const Vec3 brushStartPos = brush->position();
    co_await tween(1.5f, [&](float t) {
        gem.setLocalEulerAngles({-180, smoothStep(layout::kGemTurnFrom, layout::kGemTurnTo, t / 1.5f), 0});
        if (Transform* b = brush.get()) b->setPosition(brushStartPos + Vec3{0, -layout::kBrushDrop, 0});
    });
    if (Transform* b = brush.get()) w.destroy(b->gameObject());
    // Leaves the gem at the angle the turn started from, whatever the last tween frame wrote.
    gem.setLocalEulerAngles({-180, layout::kGemTurnFrom, 0});
}

}  // namespace rs
