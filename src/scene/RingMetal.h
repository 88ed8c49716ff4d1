#pragma once
// The one metal a round's ring is made of, from the pour to the finale: the
// cast, the drilled and the finished ring differ in finish, not in colour.
#include "platform/math/Color.h"

namespace rs {

inline constexpr Color kRingGold{1.0f, 0.77f, 0.3f, 1};

}  // namespace rs
