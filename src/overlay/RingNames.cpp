#include "overlay/RingNames.h"

#include <cstdio>

#include "core/RoundContext.h"

namespace rs {
namespace {

// One per ring form: its band and setting, as the finished rings are made (every form is cast in the one gold).
constexpr const char* kRingWords[3] = {"Gold claw ring", "Gold bezel ring", "Gold crown ring"};
// One per gem form (the same index as the ring's), and one per material.
constexpr const char* kCutWords[3] = {"round", "cushion", "oval"};
constexpr const char* kGemWords[2] = {"ruby", "emerald"};

}  // namespace

size_t writeGrouped(int number, char* out, size_t size) {
    if (size == 0) return 0;
    // Written from the right, a comma before every fourth digit.
    char digits[16];
    int n = 0;
    unsigned long long v = number < 0 ? 0ull : static_cast<unsigned long long>(number);
    do {
        if (n % 4 == 3) digits[n++] = ',';
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 15);
    size_t at = 0;
    while (n > 0 && at + 1 < size) out[at++] = digits[--n];
    out[at] = 0;
    return at;
}

size_t writeRingName(int number, char* out, size_t size) {
    if (size == 0) return 0;
    size_t at = 0;
    for (const char* p = "Ring "; *p && at + 1 < size; ++p) out[at++] = *p;
    return at + writeGrouped(number, out + at, size - at);
}

std::string ringName(int number) {
    char buf[32];
    return std::string(buf, writeRingName(number, buf, sizeof buf));
}

size_t writeRingMaking(int level, char* out, size_t size) {
    if (size == 0) return 0;
    const int form = formOf(level < 0 ? 0 : level), material = materialOf(level < 0 ? 0 : level);
    const int n = std::snprintf(out, size, "%s, %s %s", kRingWords[form], kCutWords[form], kGemWords[material]);
    return n < 0 ? 0 : static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

std::string ringMaking(int level) {
    char buf[96];
    return std::string(buf, writeRingMaking(level, buf, sizeof buf));
}

}  // namespace rs
