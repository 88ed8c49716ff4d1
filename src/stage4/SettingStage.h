#pragma once
#include <vector>

#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class Transform;

// Setting the gem: the finished ring comes forward while the gem takes its
// seat's pose; the player drags the gem in (RubyDrag); then it snaps home.
class SettingStage final : public Stage {
public:
    Ref<Transform> FinalRing;
    std::vector<Ref<Transform>> Rings;  // one finished ring per form
    std::vector<Ref<Transform>> Seats;  // each ring's seat for the gem

    SettingStage();
    Routine enter(RoundContext& round, Stage* previous) override;
    void begin(RoundContext& round) override;
    Routine leave(RoundContext& round) override;

private:
    Ref<Transform> seat;  // out of its ring, so it stays where the ring was
};

}  // namespace rs
