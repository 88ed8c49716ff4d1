#pragma once
// What the benches measure frames with: this thread's CPU time (preemption
// left out) and the median of a run's figures.
#include <algorithm>
#include <ctime>
#include <vector>

namespace rs::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

template <class T>
T median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace rs::bench
