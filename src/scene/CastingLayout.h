#pragma once
#include "core/RoundLayout.h"
#include "platform/math/Vec3.h"

namespace rs {

// Where the mould holds the casting while the cup pours: the mould's place at
// the pour, its groove at the block's top face. The cast ring lies flat there
// (its band's axis up) until it is lifted out.
inline constexpr float kMouldGrooveHeight = 0.25f;  // above the mould's origin
inline constexpr Vec3 kCastingInMould{layout::kMouldX, layout::kMouldY + kMouldGrooveHeight, layout::kMouldPourZ};
inline constexpr Vec3 kCastingInMouldEuler{90, 0, 0};
// The ring clears the mould's top and the drilling table on its way out by this much.
inline constexpr float kLiftArcHeight = 0.9f;

}  // namespace rs
