#include "platform/input/StrayInput.h"

#include <limits>

namespace rs {
namespace {

// One frame in this many gets a stray event: a few a second at 60 fps.
constexpr uint32_t kFramesPerStray = 15;

}  // namespace

StrayInput::StrayInput(uint64_t seed, int screenWidth, int screenHeight)
    : random_(seed ^ 0x5eed5eed5eedULL),
      width_(static_cast<float>(screenWidth)),
      height_(static_cast<float>(screenHeight)) {}

Vec2 StrayInput::anywhere() { return {random_.range(0.0f, width_), random_.range(0.0f, height_)}; }

void StrayInput::poll(uint64_t frame, std::vector<PointerEvent>& out) {
    const size_t first = out.size();
    if (inner_) inner_->poll(frame, out);
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].type == PointerEvent::Type::Down)
            innerHeld_ = true;
        else if (out[i].type == PointerEvent::Type::Up || out[i].type == PointerEvent::Type::Cancel)
            innerHeld_ = false;
    }
    if (random_.next() % kFramesPerStray != 0) return;
    switch (random_.next() % 4) {
        case 0:
        case 1: out.push_back({PointerEvent::Type::Move, anywhere()}); break;
        case 2:
            // Only what must not change the touch in progress, so the player
            // (or the bot) behind this source keeps its gesture.
            out.push_back({innerHeld_ ? PointerEvent::Type::Down : PointerEvent::Type::Up, anywhere()});
            break;
        default:
            out.push_back({PointerEvent::Type::Move, {std::numeric_limits<float>::quiet_NaN(), anywhere().y}});
            break;
    }
}

}  // namespace rs
