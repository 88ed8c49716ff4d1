/*
 * Hides every form at start and picks the round's one, then stretches it along z while Stream is
 * active. Once CastRing is active, the fill is hidden and updates end.
 */
#include "scene/props/MouldFill.h"

#include <algorithm>

#include "core/RoundContext.h"
#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/time/Time.h"

namespace rs {

void MouldFill::onStart() {
    const int form = [&] {
        const RoundContext* round = instanceOf<RoundContext>(world());
        return round ? round->form() : 0;
    }();
    for (size_t i = 0; i < Forms.size(); ++i) {
        if (!Forms[i]) continue;
        Forms[i]->setActive(false);
        if (static_cast<int>(i) == form) filling = Forms[i];
    }
}

void MouldFill::onUpdate() {
    if (!filling) return;
    if (CastRing && CastRing->activeInHierarchy()) {
        filling->setActive(false);
        setEnabled(false);
        return;
    }
    // Time counts only while the stream runs, so an interrupted pour resumes at its level.
    if (!Stream || !Stream->activeInHierarchy()) return;
    poured += time().deltaTime();
    // The gold rises in the groove: a thin film at first, the full ring at the end.
    const float level = clamp01(poured / fillSeconds);
    filling->setActive(true);
    // With fillSeconds 2 and poured 0.5 the z scale is 0.25; the floor of 0.05 keeps it from being
    // flattened to zero.
    filling->transform().setLocalScale({1, 1, std::max(level, 0.05f)});
}

}  // namespace rs
