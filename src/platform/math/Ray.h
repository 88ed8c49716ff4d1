#pragma once
#include "platform/math/Vec3.h"

namespace rs {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 pointAt(float d) const { return origin + direction * d; }
};

}  // namespace rs
