/*
 * Latches taps on an icon's zone into a request that stays set until takeRequest reads and clears
 * it, and works out the ring count on demand from the save and the running round. Each update
 * places icon and zone again only when the screen's size has changed.
 */
#include "overlay/ShowcaseButton.h"

#include <limits>

#include "core/CornerLayout.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "platform/render/Text.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

void ShowcaseButton::onCreate() {
    if (!claimInstance(*this)) return;
    zone_ = world().input().addTapZone();
    place();
}

void ShowcaseButton::onUpdate() {
    const Screen& s = world().screen();
    if (s.width != placedFor_.width || s.height != placedFor_.height) place();
    // Only ever set here, so several taps before takeRequest count as one.
    if (world().input().takeTap(zone_)) requested_ = true;
}

bool ShowcaseButton::takeRequest() {
    const bool was = requested_;
    requested_ = false;
    return was;
}

int ShowcaseButton::ringsMade() const {
    const SaveController* save = instanceOf<SaveController>(world());
    const int stored = save ? save->sv.level : 0;
    const RoundContext* r = round.get();
    // Setting the gem is the round's last stage: once it is over, the ring is made.
    const bool madeNow = r && r->ended && r->playing == "setting";
    // With 7 stored, a finished setting stage gives 8; the largest int stays as it is, since
    // adding one would overflow.
    return madeNow && stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
}

void ShowcaseButton::place() {
    placedFor_ = world().screen();
    const CornerLayout row(placedFor_);
    const Vec2 c = row.iconCentre(2);
    const float reach = row.reach();
    world().input().setTapZone(zone_, {c.x - reach, c.y - reach}, {c.x + reach, c.y + reach});
    if (ScreenImage* icon = Icon.get()) {
        icon->anchor = {c.x / row.width, c.y / row.height};
        icon->heightFraction = row.size / row.height;
    }
}

}  // namespace rs
