#include "platform/input/Input.h"

#include <cmath>

namespace rs {

void Input::beginFrame(uint64_t frame) {
    down_ = up_ = cancelled_ = false;
    if (source_) source_->poll(frame, queued_);
    incoming_.swap(queued_);
    queued_.clear();
    applied_.clear();
    // At most one press and one release a frame: a tap that went down and up
    // between two frames is seen down in this frame and up in the next, so
    // every frame's logic sees it once and in order. Whatever a source sends,
    // the pointer stays usable: a press while held only moves it, a release
    // while not held means nothing, and a position that is not a number is
    // no position at all.
    size_t i = 0;
    for (; i < incoming_.size(); ++i) {
        PointerEvent e = incoming_[i];
        if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) continue;
        if (claimedByZone(e)) continue;
        if (e.type == PointerEvent::Type::Down) {
            if (up_) break;  // pressed again after a release: next frame
            if (held_)
                e.type = PointerEvent::Type::Move;
            else
                down_ = held_ = true;
        } else if (e.type == PointerEvent::Type::Up || e.type == PointerEvent::Type::Cancel) {
            if (!held_) continue;
            if (down_) break;  // released in the same frame: next frame
            (e.type == PointerEvent::Type::Up ? up_ : cancelled_) = true;
            held_ = false;
        }
        position_ = e.position;
        applied_.push_back(e);
    }
    for (; i < incoming_.size(); ++i) queued_.push_back(incoming_[i]);
    incoming_.clear();
    if (observer_) observer_->observe(frame, applied_);
}

bool Input::claimedByZone(const PointerEvent& e) {
    if (touchingZone_ >= 0) {
        if (e.type == PointerEvent::Type::Up || e.type == PointerEvent::Type::Cancel) {
            if (e.type == PointerEvent::Type::Up && touchingZone_ < zoneCount_) zones_[touchingZone_].tapped = true;
            touchingZone_ = -1;
        }
        return true;
    }
    if (e.type != PointerEvent::Type::Down || held_) return false;
    const Vec2 p = toScreenFraction(e.position);
    for (int z = 0; z < zoneCount_; ++z) {
        const TapZone& t = zones_[z];
        if (p.x >= t.min.x && p.x <= t.max.x && p.y >= t.min.y && p.y <= t.max.y) {
            touchingZone_ = z;
            return true;
        }
    }
    return false;
}

int Input::addTapZone() {
    if (zoneCount_ >= kMaxTapZones) return -1;
    zones_[zoneCount_] = TapZone{};
    return zoneCount_++;
}

void Input::clearTapZones() { zoneCount_ = 0; }

void Input::setTapZone(int zone, Vec2 minPixels, Vec2 maxPixels) {
    if (zone < 0 || zone >= zoneCount_) return;
    zones_[zone].min = toScreenFraction(minPixels);
    zones_[zone].max = toScreenFraction(maxPixels);
}

Vec2 Input::toScreenFraction(Vec2 pixels) const {
    if (screen_.x <= 0 || screen_.y <= 0) return pixels;
    return {pixels.x / screen_.x, pixels.y / screen_.y};
}

bool Input::takeTap(int zone) {
    if (zone < 0 || zone >= zoneCount_ || !zones_[zone].tapped) return false;
    zones_[zone].tapped = false;
    return true;
}

}  // namespace rs
