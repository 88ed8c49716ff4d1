#include "core/Stage.h"

#include "core/RoundContext.h"

namespace rs {

Routine Stage::enter(RoundContext& round, Stage* previous) {
    if (!previous) co_return;
    // A stage may take its own object away as it leaves.
    const Ref<Stage> before(previous);
    co_await previous->leave(round);
    if (Stage* b = before.get()) b->clear(round);
}

Routine Stage::play(RoundContext& round) {
    co_await waitWhile([&round] { return !round.nextLevel; });
}

Routine Stage::leave(RoundContext&) { co_return; }

void needProp(std::string& missing, bool ok, std::string_view what) {
    if (ok) return;
    if (!missing.empty()) missing += ", ";
    missing += what;
}

}  // namespace rs
