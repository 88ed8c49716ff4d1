#pragma once
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace rs {

// Scene helper: the molten gold in the mould's groove. It is empty until the
// cup's stream runs, fills while the stream pours, and gives way to the cast
// ring the moment the round shows it.
class MouldFill final : public Behaviour {
public:
    Ref<GameObject> Stream;              // the cup's stream of gold
    Ref<GameObject> CastRing;            // the cast ring, shown once the pour is over
    std::vector<Ref<GameObject>> Forms;  // one filling per ring form
    float fillSeconds = 3;               // of pouring, to fill the groove

    void onStart() override;
    void onUpdate() override;

private:
    float poured = 0;         // seconds of stream so far
    Ref<GameObject> filling;  // this round's form
};

}  // namespace rs
