// The round: every stage in order, each entered, played until it is done and
// then left as the next one enters; then the finale and the next round.
#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/Stage.h"
#include "platform/memory/BlockAllocator.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"

namespace rs {

Routine GameController::ManiAnim() {
    // The context lives on this object, as long as this routine.
    RoundContext& r = *round;
    Analytics& analytics = world().analytics();
    // A copy, from the free blocks: the round starts without the heap.
    const std::vector<Ref<Stage>, BlockAllocator<Ref<Stage>>> order(stages.begin(), stages.end());
    for (const Ref<Stage>& s : order) s->prepare(r);

    Ref<Stage> previous;
    for (size_t i = 0; i < order.size(); ++i) {
        const Ref<Stage>& entry = order[i];
        Stage* stage = entry.get();
        if (!stage) continue;
        if (!stage->playsThisRound(r)) {
            stage->skip(r);
            continue;
        }
        // A copy: stages may go before their turn is over.
        const StageHints hints = stage->hints;
        if (hints.analytics && hints.startedOnEntry) analytics.levelStarted(hints.analytics);
        r.beginCameraMove(r.currentCamera(), hints.camera);
        co_await stage->enter(r, previous.get());
        // Handles are looked at again after every wait.
        if (!(stage = entry.get())) continue;
        if (!hints.camera.empty()) r.setCamera(hints.camera);
        r.nextLevel = false;
        r.setFinger(hints.finger);
        if (hints.line() >= 0) r.showText(hints.line());
        r.showGesture(hints.gesture, hints.gestureReach);
        r.Fingers[hints.finger]->setActive(true);
        r.ended = false;
        r.playing = stage->name;
        stage->begin(r);
        if (hints.analytics && !hints.startedOnEntry) analytics.levelStarted(hints.analytics);
        if (i + 1 < order.size()) startRoutine(WarmUp(order[i + 1]));
        co_await stage->play(r);
        r.ended = true;
        if (hints.analytics) analytics.levelComplete(hints.analytics);
        if (hints.pauseAfter > 0) co_await seconds(hints.pauseAfter);
        previous = entry;
    }
    analytics.roundComplete(roundNumber(r.level), -1, -1);

    if (Stage* last = finale.get()) {
        r.beginCameraMove(r.currentCamera(), last->hints.camera);
        co_await last->enter(r, previous.get());
    }

    instanceOf<SaveController>(world())->AdvanceLevel();
    world().loadScene(0);
}

Routine GameController::WarmUp(Ref<Stage> stage) {
    while (Stage* s = stage.get()) {
        if (s->warmUp(*round)) co_return;
        co_await nextFrame();
    }
}

}  // namespace rs
