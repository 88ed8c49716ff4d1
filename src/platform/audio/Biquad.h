#pragma once
#include <vector>

namespace rs {

// A second-order filter in direct form I, its coefficients normalised so
// a0 = 1. Runs in double whatever the samples are stored in.
struct Biquad {
    double b0, b1, b2, a1, a2;

    template <typename Sample>
    void run(std::vector<Sample>& s) const {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (Sample& v : s) {
            const double x = v;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            v = static_cast<Sample>(y);
        }
    }
};

}  // namespace rs
