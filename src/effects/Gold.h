#pragma once
#include <functional>
#include <string_view>

#include "platform/scene/Behaviour.h"

namespace rs {

// A gold piece knocked out of a rock: hops up, hovers, darts into the
// crucible, sinks, counts towards the fill, shrinks away.
class Gold final : public Behaviour {
public:
    float delay = 0;               // index within its batch: staggers the landings 0.2 s apart
    std::function<void()> landed;  // counts the piece towards the crucible's fill

    void onStart() override;
    Routine MainAnim();

protected:
    Routine routineNamed(std::string_view name) override;
};

}  // namespace rs
