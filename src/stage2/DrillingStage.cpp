#include "stage2/DrillingStage.h"

#include "core/RoundContext.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "stage2/Level_2.h"

namespace rs {

namespace {
// About half a millisecond a frame on a phone: the pools are full in under a second.
constexpr int kShavingsBuiltPerFrame = 8;
}  // namespace

DrillingStage::DrillingStage() {
    hints.finger = 0;
    hints.pauseAfter = 2;
    showSchemeHint(false);
}

void DrillingStage::showSchemeHint(bool dragControl) {
    hints.bySwipe = dragControl;
    if (dragControl) {
        // One swipe down drives the drill through.
        hints.gesture = ScreenImage::Gesture::Swipe;
        hints.gestureReach = {0, -0.14f};
    } else {
        // Press and keep pressing.
        hints.gesture = ScreenImage::Gesture::Hold;
        hints.gestureReach = {0, 0};
    }
}

void DrillingStage::prepare(RoundContext&) { showSchemeHint(controller->mechanicType); }

// The shavings are built while the pouring plays, a few a frame, not in the frames that throw them.
bool DrillingStage::warmUp(RoundContext&) { return controller->prewarmShavings(kShavingsBuiltPerFrame); }

void DrillingStage::begin(RoundContext&) { controller->gameObject().setActive(true); }

Routine DrillingStage::play(RoundContext& round) {
    co_await Stage::play(round);
    controller->level_2_ended = true;
}

Routine DrillingStage::leave(RoundContext&) {
    if (AudioSource* s = controller->DrillSound.get()) destroy(s->gameObject());
    co_return;
}

void DrillingStage::clear(RoundContext& round) { round.prop("CastRing")->gameObject().setActive(false); }

}  // namespace rs
