#include "core/Stage.h"

#include "core/RoundContext.h"

namespace rs {

Routine Stage::enter(RoundContext& round, Stage* previous) {
    if (!previous) co_return;
    co_await previous->leave(round);
    previous->clear(round);
}

Routine Stage::play(RoundContext& round) {
    co_await waitWhile([&round] { return !round.nextLevel; });
}

Routine Stage::leave(RoundContext&) { co_return; }

}  // namespace rs
