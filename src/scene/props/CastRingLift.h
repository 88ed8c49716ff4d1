#pragma once
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Behaviour.h"

namespace rs {

// Scene helper on the cast ring's form holder (the lifted ring's child 0).
// While the round sequence moves the ring from the mould to the drill, the
// holder keeps the casting where it was cast, lying flat in the groove, and
// carries it up and over along an arc, so it never passes through the mould
// or the table. At the end of the move the holder is back at rest, and the
// drilling sees the ring exactly as the sequence placed it.
class CastRingLift final : public Behaviour {
public:
    Vec3 liftStart;  // the ring's world position in the mould and at the drill
    Vec3 liftEnd;
    Vec3 castPosition;  // the casting's world pose in the mould
    Quat castRotation;
    float arcHeight = 1;
    // The forms' own pose under the holder (all forms share it).
    Vec3 formOffset;
    Quat formRotation;

    void onUpdate() override;
};

}  // namespace rs
