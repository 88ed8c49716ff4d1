#include "FloodGuard.h"

#include <algorithm>

namespace rs::collector {
namespace {
// Past this many installs, those with a full allowance are forgotten (they would start full anyway).
constexpr size_t kRememberedInstalls = 100000;
}  // namespace

bool FloodGuard::admit(const std::string& install, size_t events, double now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kRememberedInstalls) {
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = std::min(burst_, it->second.tokens + (now - it->second.at) * rate_) >= burst_ ? buckets_.erase(it)
                                                                                               : std::next(it);
    }
    auto [it, fresh] = buckets_.try_emplace(install, Bucket{burst_, now});
    Bucket& b = it->second;
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, now - b.at) * rate_);
    b.at = now;
    if (b.tokens < static_cast<double>(events)) return false;
    b.tokens -= static_cast<double>(events);
    return true;
}

}  // namespace rs::collector
