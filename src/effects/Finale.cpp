/*
 * Plays the closing sequence as a single coroutine: the previous stage leaves, ring and pillow
 * rise together for 2 s, the fireworks and end cue start, and the pillow sways for 3 s before a 2
 * s hold.
 */
#include "effects/Finale.h"

#include <cmath>

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "core/SoundController.h"
#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/Tween.h"

namespace rs {

using namespace layout;

Finale::Finale() { hints.camera = layout::kFinaleCamera; }

Routine Finale::enter(RoundContext& round, Stage* previous) {
    if (previous) co_await previous->leave(round);
    Transform& ring = *FinalRing;
    Transform& pillow = *Pillow;
    pillow.gameObject().setActive(true);
    co_await tween(2, [&](float t) {
        const float u = t / 2;
        round.followCamera(u);
        ring.setPosition(SmoothLerp(kFinalRingRise.from, kFinalRingRise.to, u));
        ring.setLocalEulerAngles(SmoothLerp(kFinalRingTurn.from, kFinalRingTurn.to, u));
        pillow.setPosition(SmoothLerp(kPillowRise.from, kPillowRise.to, u));
    });
    // The end poses are set outright, so the next steps do not depend on where the tween's last
    // step fell.
    round.setCamera(hints.camera);
    ring.setPosition(kFinalRingRise.to);
    ring.setLocalEulerAngles(kFinalRingTurn.to);
    pillow.setPosition(kPillowRise.to);
    // Attached only after both have arrived: during the rise each follows its own path, from here
    // the ring is carried by the pillow's sway.
    ring.setParent(&pillow);
    Salut->setActive(true);
    instanceOf<SoundController>(world())->PlayClip(SoundType::end);
    if (SoundController* sound = instanceOf<SoundController>(world())) sound->PlayExtra(ExtraSound::fireworks);

    co_await tween(3, [&](float t) {
        // The squared sine starts and ends at 0 with no jolt: at 1.5 s swing is 1 and the sway is
        // the full kPillowSway, at 3 s it is back to 0.
        const float swing = std::sin(smoothStep(0, 1, t / 3) * kPi);
        const float sway = swing * swing * kPillowSway;
        pillow.setLocalEulerAngles({-180, kPillowSpinFrom + sway, 0});
    });
    pillow.setLocalEulerAngles({-180, kPillowSpinFrom, 0});
    co_await seconds(2);
}

}  // namespace rs
