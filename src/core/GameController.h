#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

class RoundContext;
class Stage;

// The round director: plays the stages in order (ManiAnim), with the
// analytics, hints and camera around each, then the finale, then starts the
// next round. Each frame it shows idle hints and speeds up the pouring.
class GameController final : public Behaviour {
public:
    // Set by the scene.
    Ref<RoundContext> round;
    std::vector<Ref<Stage>> stages;  // in the round's order
    Ref<Stage> finale;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    Routine ManiAnim();
    // A stage's warm-up, a frame at a time, for as long as it asks.
    Routine WarmUp(Ref<Stage> stage);

    // The number the analytics service gets for the round of a stored count:
    // one more, held at the largest int rather than wrapping.
    static int roundNumber(int level);

    // Names of what the round needs that the scene left unset or short;
    // empty when the round can run.
    std::string missingProps() const;

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs
