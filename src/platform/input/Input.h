#pragma once
#include <cstdint>
#include <vector>

#include "platform/math/Vec2.h"

namespace rs {

struct PointerEvent {
    // Cancel: the system took the finger (the screen turned, the page went): it
    // is gone without having been let go, so nothing that a release does happens.
    enum class Type : uint8_t { Down, Move, Up, Cancel };
    Type type;
    Vec2 position;  // pixels, origin bottom-left
};

// Where pointer events come from: the window, a script, the bot, a replay.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Appends the events of the given frame.
    virtual void poll(uint64_t frame, std::vector<PointerEvent>& out) = 0;
};

// Sees every frame's events after they are applied (the recorder).
class InputObserver {
public:
    virtual ~InputObserver() = default;
    virtual void observe(uint64_t frame, const std::vector<PointerEvent>& applied) = 0;
};

// The one pointer (finger or mouse) as a frame sees it.
class Input {
public:
    bool pointerDown() const { return down_; }            // went down this frame
    bool pointerHeld() const { return held_; }            // is down during this frame
    bool pointerUp() const { return up_; }                // went up this frame
    bool pointerCancelled() const { return cancelled_; }  // taken away this frame, not released
    Vec2 pointerPosition() const { return position_; }
    bool anyHeld() const { return held_; }
    bool anyDown() const { return down_; }

    void setSource(InputSource* s) { source_ = s; }
    InputSource* source() const { return source_; }
    void setObserver(InputObserver* o) { observer_ = o; }
    // Events pushed directly (tests, the bot); applied with the next frame.
    void push(PointerEvent e) { queued_.push_back(e); }

    // Called by the world at the start of each frame.
    void beginFrame(uint64_t frame);
    // The screen in pixels that zones are placed on and events arrive in; the
    // world gives it before each frame and each scene build.
    void setScreen(Vec2 pixels) { screen_ = pixels; }

    // Screen areas kept for on-screen switches: a touch that begins inside one
    // belongs to it from down to up and is never seen by the game. A zone
    // counts a tap when its touch is released (wherever the finger ends).
    static constexpr int kMaxTapZones = 4;
    int addTapZone();  // -1 when all are in use
    void setTapZone(int zone, Vec2 minPixels, Vec2 maxPixels);
    bool takeTap(int zone);  // true once for each tap since the last call
    void clearTapZones();    // with the scene that made them; a touch already taken stays taken

private:
    // Zones are kept as fractions of the screen they were placed on: when the
    // drawing size changes, this frame's events are already scaled to the new
    // size while the zones are placed again only by this frame's updates.
    struct TapZone {
        Vec2 min, max;
        bool tapped = false;
    };
    // Whether the event belongs to a zone's touch (and is kept from the game).
    bool claimedByZone(const PointerEvent& e);
    Vec2 toScreenFraction(Vec2 pixels) const;
    TapZone zones_[kMaxTapZones];
    int zoneCount_ = 0;
    int touchingZone_ = -1;  // the zone whose touch is down
    Vec2 screen_{0, 0};      // pixels; zero until a frame gives one (then zones are in pixels)

    InputSource* source_ = nullptr;
    InputObserver* observer_ = nullptr;
    std::vector<PointerEvent> queued_;  // waiting for a frame
    std::vector<PointerEvent> incoming_;
    std::vector<PointerEvent> applied_;
    bool down_ = false, held_ = false, up_ = false, cancelled_ = false;
    Vec2 position_;
};

}  // namespace rs
