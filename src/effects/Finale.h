#pragma once
#include "core/Stage.h"
#include "platform/scene/Ref.h"

namespace rs {

class GameObject;
class Transform;

// The end of the round: the ring rises onto the pillow, the fireworks go
// off and the pillow turns once. The round runs only its entry.
class Finale final : public Stage {
public:
    Ref<Transform> FinalRing;
    Ref<Transform> Pillow;
    Ref<GameObject> Salut;

    Finale();
    Routine enter(RoundContext& round, Stage* previous) override;
};

}  // namespace rs
