#include "overlay/RingCount.h"

#include "core/CornerLayout.h"
#include "core/GameController.h"
#include "core/SaveController.h"
#include "overlay/RingNames.h"
#include "platform/render/Text.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

void RingCount::onCreate() {
    zone_ = world().input().addTapZone();
    place();
}

void RingCount::onStart() {
    const SaveController* save = instanceOf<SaveController>(world());
    if (Text* t = Label.get()) t->text = ringName(GameController::roundNumber(save ? save->sv.level : 0));
    place();
}

void RingCount::onUpdate() {
    place();                         // the window may have been resized
    world().input().takeTap(zone_);  // a tap on the count does nothing but stays the overlay's
}

// Right-aligned in its room, as tall as the switches' row allows for a word.
void RingCount::place() {
    placedFor_ = world().screen();
    const CornerLayout row(placedFor_);
    const Vec2 lo = row.countMin(), hi = row.countMax();
    world().input().setTapZone(zone_, lo, hi);
    if (Text* t = Label.get()) {
        t->anchor = {hi.x / row.width, (0.5f * (lo.y + hi.y)) / row.height};
        t->heightFraction = 0.5f * row.size / row.height;
        t->maxWidthFraction = (hi.x - lo.x) / row.width;
    }
}

}  // namespace rs
