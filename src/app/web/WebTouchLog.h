#pragma once
#include "platform/input/Input.h"

namespace rs {

// For the browser test: every pointer event the game applied, pushed to the
// page as Module.ringsmithTouchLog entries {frame, type, x, y,
// width, height}, the last two the drawing size the event was placed by. Only on when
// the page asked for it (the shell does for a "?test" address).
class WebTouchLog final : public InputObserver {
public:
    static bool wanted();
    void observe(uint64_t frame, const std::vector<PointerEvent>& applied) override;
};

}  // namespace rs
