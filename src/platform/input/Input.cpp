#include "platform/input/Input.h"

namespace rs {

void Input::beginFrame(uint64_t frame) {
    down_ = up_ = false;
    if (source_) source_->poll(frame, queued_);
    incoming_.swap(queued_);
    queued_.clear();
    applied_.clear();
    // At most one press and one release a frame: a tap that went down and up
    // between two frames is seen down in this frame and up in the next, so
    // every frame's logic sees it once and in order.
    size_t i = 0;
    for (; i < incoming_.size(); ++i) {
        const PointerEvent& e = incoming_[i];
        if (e.type == PointerEvent::Type::Down) {
            if (held_ || down_ || up_) break;
            down_ = held_ = true;
        } else if (e.type == PointerEvent::Type::Up) {
            if (!held_) continue;  // an up without a down means nothing
            if (down_) break;      // released in the same frame: next frame
            up_ = true;
            held_ = false;
        }
        position_ = e.position;
        applied_.push_back(e);
    }
    for (; i < incoming_.size(); ++i) queued_.push_back(incoming_[i]);
    incoming_.clear();
    if (observer_) observer_->observe(frame, applied_);
}

}  // namespace rs
