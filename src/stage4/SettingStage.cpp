#include "stage4/SettingStage.h"

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "core/SoundController.h"
#include "platform/math/Math.h"
#include "platform/math/Quat.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/Tween.h"
#include "stage4/RubyDrag.h"

namespace rs {

using namespace layout;

SettingStage::SettingStage() {
    hints.finger = 2;
    // From the gem down into the setting.
    hints.gesture = ScreenImage::Gesture::Drag;
    hints.gestureReach = {0, -0.13f};
}

Routine SettingStage::enter(RoundContext& round, Stage* previous) {
    Ref<Stage> before(previous);
    const int form = round.form();
    // Taken out while the ring still stands where the scene placed it.
    seat = Seats[form];
    seat->setParent(nullptr);
    if (previous) co_await previous->leave(round);
    if (Stage* b = before.get()) b->clear(round);

    Transform& ring = *FinalRing;
    Transform& gem = *round.prop("Gem");
    ring.gameObject().setActive(true);
    Rings[form]->gameObject().setActive(true);
    // Rotations blend the short way: the seat's angles may name the same
    // orientation by other numbers, and the gem must not turn over on its way.
    const Quat gemStartRot = gem.localRotation();
    const Vec3 gemStartScale = gem.localScale();
    // The third form sits in the holder with a placement of its own. Held
    // across the waits as handles, looked at again after each one.
    const Ref<Transform> gemInner = &gem.child(2);
    const Vec3 gemStartPos1 = gemInner->localPosition();
    const Quat gemStartRot1 = gemInner->localRotation();
    const Vec3 gemStartScale1 = gemInner->localScale();
    co_await tween(2, [&](float t) {
        const float u = t / 2;
        ring.setPosition(SmoothLerp(kFinalRingForward.from, kFinalRingForward.to, u));
        if (const Transform* tt = seat.get()) {
            gem.setLocalRotation(slerp(gemStartRot, tt->localRotation(), smoothStep(0, 1, u)));
            gem.setLocalScale(SmoothLerp(gemStartScale, tt->localScale(), u));
        }
        Transform* inner = gemInner.get();
        if (form == 2 && inner) {
            inner->setLocalPosition(SmoothLerp(gemStartPos1, {0, 0, 0}, u));
            inner->setLocalRotation(slerp(gemStartRot1, Quat::identity(), smoothStep(0, 1, u)));
            inner->setLocalScale(SmoothLerp(gemStartScale1, {1, 1, 1}, u));
        }
        round.followCamera(u);
    });
    if (const Transform* tt = seat.get()) {
        gem.setLocalEulerAngles(tt->localEulerAngles());
        gem.setLocalScale(tt->localScale());
    }
    Transform* inner = gemInner.get();
    if (form == 2 && inner) {
        inner->setLocalPosition({0, 0, 0});
        inner->setLocalEulerAngles({0, 0, 0});
        inner->setLocalScale({1, 1, 1});
    }
    ring.setPosition(kFinalRingForward.to);
}

void SettingStage::begin(RoundContext& round) {
    round.prop("Gem")->gameObject().getComponent<RubyDrag>()->setEnabled(true);
}

Routine SettingStage::leave(RoundContext& round) {
    Transform& gem = *round.prop("Gem");
    // The gem can no longer be dragged.
    if (RubyDrag* drag = gem.gameObject().getComponent<RubyDrag>()) destroy(*drag);
    const Vec3 gemPos1 = gem.position();
    const Vec3 gemPos2 = seat ? seat->position() : gemPos1;
    co_await tween(0.5f, [&](float t) { gem.setPosition(SmoothLerp(gemPos1, gemPos2, 2 * t)); });
    instanceOf<SoundController>(world())->PlayClip(SoundType::drag);
    gem.setPosition(gemPos2);
    gem.setParent(FinalRing.get());
}

}  // namespace rs
