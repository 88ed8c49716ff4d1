#include "overlay/FinaleTitle.h"

#include <algorithm>

#include "core/CornerLayout.h"
#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "overlay/RingNames.h"
#include "platform/math/Math.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"

namespace rs {

void FinaleTitle::onStart() {
    const SaveController* save = instanceOf<SaveController>(world());
    const int level = save ? save->sv.level : 0;
    if (Text* t = Title.get()) t->text = ringName(GameController::roundNumber(level));
    if (Text* t = Subtitle.get()) t->text = ringMaking(level);
    if (GameObject* o = Shown.get()) o->setActive(false);
}

void FinaleTitle::onUpdate() {
    const RoundContext* r = round.get();
    // Setting the gem is the round's last stage: once it is over, the finale plays.
    const bool finale = r && r->ended && r->playing == "setting";
    if (!finale) return;
    if (shownFor_ < 0) {
        shownFor_ = 0;
        if (GameObject* o = Shown.get()) o->setActive(true);
    } else {
        shownFor_ += time().unscaledDeltaTime();
    }
    place();
    // It fades in, unless the player asked for less motion.
    const float a = world().reducedMotion() ? 1.0f : smoothStep(0, 1, shownFor_ / kFadeSeconds);
    for (Text* t : {Title.get(), Subtitle.get()})
        if (t) {
            t->color.a = a;
            t->outline.a = 0.8f * a;
        }
}

// Just under the top row, above the fireworks, sized by the shorter side.
void FinaleTitle::place() {
    const CornerLayout row(world().screen());
    const float unit = std::min(row.width, row.height);
    const float titleY = row.belowRow() - 0.06f * unit;
    if (Text* t = Title.get()) {
        t->anchor = {0.5f, titleY / row.height};
        t->heightFraction = 0.09f * unit / row.height;
        t->maxWidthFraction = 0.9f;
    }
    if (Text* t = Subtitle.get()) {
        t->anchor = {0.5f, (titleY - 0.1f * unit) / row.height};
        t->heightFraction = 0.05f * unit / row.height;
        t->maxWidthFraction = 0.86f;
    }
}

}  // namespace rs
