#pragma once
#include <cstdint>
#include <vector>

#include "platform/input/Input.h"
#include "platform/math/Random.h"

namespace rs {

// Passes another source through and now and then adds a stray event of its
// own: a move anywhere on the screen, a second press while held, a release
// while nothing is held, or a position that is not a number. Soak runs use it
// to shake the game with what real screens and scripts can send.
class StrayInput final : public InputSource {
public:
    StrayInput(uint64_t seed, int screenWidth, int screenHeight);
    void setInner(InputSource* inner) { inner_ = inner; }
    void poll(uint64_t frame, std::vector<PointerEvent>& out) override;

private:
    Vec2 anywhere();

    InputSource* inner_ = nullptr;
    Random random_;
    float width_, height_;
    bool innerHeld_ = false;  // as the inner source's own events say
};

}  // namespace rs
