/*
 * Runs the pouring as coroutines: enter() lets the previous stage leave and carries the cup over
 * the mould, play() waits for a tap and runs the pour, and leave() opens the mould and lifts out
 * the cast ring. prepare() gives the mould the meshes of the round's form. The routines share the
 * scene objects held as Ref members and destroy some on the way, the plate in play() and the cup,
 * mould and smoke in leave(), so they must run in that order, and once for these objects.
 */
#include "pouring/PouringStage.h"

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "core/SoundController.h"
#include "platform/fx/Animator.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/Tween.h"
#include "platform/time/Time.h"

namespace rs {

using namespace layout;

PouringStage::PouringStage() {
    // The pouring counts as started when the hammer leaves.
    hints.finger = 0;
    // One tap.
    hints.gesture = ScreenImage::Gesture::Tap;
    hints.startedOnEntry = true;
}

std::string PouringStage::missingProps() const {
    std::string missing;
    auto need = [&missing](bool ok, std::string_view what) { needProp(missing, ok, what); };
    need(static_cast<bool>(FormMeshRenderer1), "FormMeshRenderer1");
    need(static_cast<bool>(FormMeshRenderer2), "FormMeshRenderer2");
    // Indexes 0 to 2 must exist, since prepare() looks the meshes up by round.form().
    need(FormMeshes.size() >= 3, "FormMeshes (3)");
    return missing;
}

void PouringStage::prepare(RoundContext& round) {
    FormMeshRenderer1->setMesh(FormMeshes[round.form()]);
    FormMeshRenderer2->setMesh(FormMeshes[round.form()]);
}

Routine PouringStage::enter(RoundContext& round, Stage* previous) {
    // Held as a handle because the previous stage may be gone after the waits; clear() runs only
    // if it is still there.
    Ref<Stage> before(previous);
    if (previous) co_await previous->leave(round);
    Transform& cup = *Cup;
    Transform& tilt = *CupTilt;
    Transform& plate = *Tarelka;
    Transform& form = *Form;
    form.gameObject().setActive(true);
    // The gold that was won is the gold that is poured: the crucible is lifted
    // from its place with it, in the same glowing clay, and carried to the mould.
    Vec3 cupFrom = kCupArrival.from;
    if (Transform* crucible = Crucible.get()) {
        // With a crucible in the scene the cup starts over its position and takes its material;
        // without one it starts at kCupArrival.from with its own look.
        cupFrom = crucible->position() + kCupOverCrucible;
        if (const MeshRenderer* pot = crucible->gameObject().getComponent<MeshRenderer>(); pot && CupLook)
            CupLook->setMaterial(pot->sharedMaterial());
        crucible->gameObject().setActive(false);
    }
    if (Transform* gold = CrucibleGold.get()) gold->gameObject().setActive(false);
    cup.setPosition(cupFrom);
    if (MeshRenderer* look = CupLook.get()) look->gameObject().setActive(true);
    co_await tween(2, [&](float t) {
        const float u = t / 2;
        cup.setPosition(SmoothLerp(cupFrom, kCupArrival.to, u));
        // The camera's turn ends after kPourCameraTurnSeconds, while its position follows for the
        // whole tween.
        if (t < kPourCameraTurnSeconds) round.followCameraRotation(t / kPourCameraTurnSeconds);
        cup.setLocalEulerAngles({0, lerp(kCupTurnFrom, kCupTurnTo, u), 0});
        tilt.setLocalEulerAngles({lerp(0.0f, kCupTilt, u), 0, 0});
        plate.setPosition(SmoothLerp(kPlateAside.from, kPlateAside.to, u));
        form.setPosition({kMouldX, kMouldY, smoothStep(kMouldFarZ, kMouldPourZ, u)});
        round.followCameraPosition(u);
    });
    Lava->setActive(false);
    // Sets the end poses exactly, whatever value the last tween step had.
    form.setPosition({kMouldX, kMouldY, kMouldPourZ});
    cup.setPosition(kCupArrival.to);
    cup.setLocalEulerAngles({0, kCupTurnTo, 0});
    tilt.setLocalEulerAngles({kCupTilt, 0, 0});
    if (Stage* b = before.get()) b->clear(round);
}

Routine PouringStage::play(RoundContext& round) {
    round.speedAnim = true;
    // A new touch: one held down since before does not pour.
    co_await waitUntil([this] { return input().anyDown(); });
    round.ended = true;
    destroy(Tarelka->gameObject());
    for (Ref<Animator>& a : CupAnimators) {
        a->setEnabled(true);
        a->stop();
        a->play();
    }
    if (SoundController* sound = instanceOf<SoundController>(world())) sound->PlayExtra(ExtraSound::pour);
    co_await seconds(5);
}

Routine PouringStage::leave(RoundContext& round) {
    round.Fingers[hints.finger]->setActive(false);
    round.speedAnim = false;
    // Scaled game time drives the timers, so a changed scale would carry over into what follows.
    time().setTimeScale(1);
    // The pour's animators are off before the tween below sets the cup's pose itself.
    for (Ref<Animator>& a : CupAnimators) a->setEnabled(false);
    // Held across the waits as handles, looked at again after each one.
    const Ref<Transform> lifted = round.prop("CastRing");
    const Ref<Transform> riser = round.prop("CastRingBand");
    lifted->gameObject().setActive(true);
    // For form 2 this shows the prop CastRing_2.
    round.prop("CastRing_" + std::to_string(round.form()))->gameObject().setActive(true);
    Smoke->setActive(true);

    Transform& left = *FormHalves[0];
    Transform& right = *FormHalves[1];
    co_await tween(0.5f, [&](float t) {
        // t runs to 0.5, so doubling it gives 0 to 1: at 0.25 s u is 0.5. The halves turn by
        // opposite angles.
        const float u = 2 * t;
        left.setLocalEulerAngles({0, smoothStep(0, kMouldHalfOpen, u), 0});
        right.setLocalEulerAngles({0, smoothStep(0, -kMouldHalfOpen, u), 0});
    });
    left.setLocalEulerAngles({0, kMouldHalfOpen, 0});
    right.setLocalEulerAngles({0, -kMouldHalfOpen, 0});
    riser->gameObject().setActive(true);

    Transform& cup = *Cup;
    Transform& tilt = *CupTilt;
    Transform& form = *Form;
    co_await tween(3, [&](float t) {
        const float u = t / 3;
        cup.setPosition(SmoothLerp(kCupDeparture.from, kCupDeparture.to, u));
        // The tilt starts again from level, whatever the pour left.
        tilt.setLocalEulerAngles({smoothStep(0, kCupTilt, u), 0, 0});
        form.setPosition({kMouldX, kMouldY, smoothStep(kMouldPourZ, kMouldAwayZ, u)});
        // Looked up again at each step, as the ring or the band may be destroyed while the tween
        // runs.
        if (Transform* ring = lifted.get()) {
            ring->setPosition(SmoothLerp(kCastRingLift.from, kCastRingLift.to, u));
            ring->setLocalEulerAngles(SmoothLerp(kCastRingTurn.from, kCastRingTurn.to, u));
        }
        if (Transform* band = riser.get())
            band->setLocalPosition({kCastBandX, smoothStep(kCastBandFromY, kCastBandToY, u), 0});
    });
    destroy(*Smoke);
    destroy(form.gameObject());
    destroy(cup.gameObject());
    if (Transform* band = riser.get()) band->setLocalPosition({kCastBandX, kCastBandToY, 0});
    if (Transform* ring = lifted.get()) {
        ring->setPosition(kCastRingLift.to);
        // The final turn comes from kCastRingTurnEnd, a constant apart from the kCastRingTurn.to
        // that the tween ran towards.
        ring->setLocalEulerAngles(kCastRingTurnEnd);
    }
}

}  // namespace rs
