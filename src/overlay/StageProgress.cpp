/*
 * Each frame reads the round and its stages, decides whether drilling or polishing is in play, and
 * shows, places and fills the gauges that belong to it. Outside both stages the gauges are only
 * hidden. Placement follows the present screen size on every frame of a stage, so a resize needs
 * no handling of its own.
 */
#include "overlay/StageProgress.h"

#include <algorithm>

#include "core/CornerLayout.h"
#include "core/RoundContext.h"
#include "platform/math/Math.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "stage2/Level_2.h"
#include "stage4/Level_4.h"

namespace rs {
namespace {

constexpr Color kWarm{1.0f, 0.78f, 0.25f, 1};  // the heat bar's colour when the drill is cool
constexpr Color kHot{0.95f, 0.18f, 0.08f, 1};  // and at its limit

void show(StageProgress::Gauge& g, bool on) {
    if (GameObject* o = g.root.get())
        if (o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void StageProgress::place(Gauge& g, int slot, int slots, float w, float h) {
    const CornerLayout top(Screen{static_cast<int>(w), static_cast<int>(h)});
    const float unit = std::min(w, h);
    const float y = top.belowRow() - 0.03f * unit;
    const float barHeight = 0.04f * unit;
    // One row under the icons, shared by the stage's gauges: a label, then its bar.
    const float span = (w - 2 * top.margin) / static_cast<float>(std::max(1, slots));
    const float slotLeft = top.margin + span * static_cast<float>(slot);
    // A lone gauge's label room ends at 0.27 of the width, as the margin taken off here is already
    // in slotLeft; with two gauges it is 0.36 of each span.
    const float labelWidth = slots == 1 ? 0.27f * w - top.margin : 0.36f * span;
    const float gap = 0.025f * unit;
    const float barLeft = slotLeft + labelWidth + gap;
    // The last bar stops short of the corner, where the back wall's props stand at 9:16.
    const float barRight = slotLeft + span - (slot + 1 < slots ? 2 * gap : top.size);
    if (ScreenImage* b = g.bar.get()) {
        b->anchor = {0.5f * (barLeft + barRight) / w, y / h};
        b->heightFraction = barHeight / h;
        b->aspect = (barRight - barLeft) / barHeight;
    }
    if (Text* t = g.label.get()) {
        t->anchor = {(barLeft - gap) / w, y / h};
        t->heightFraction = 0.048f * unit / h;
        t->maxWidthFraction = labelWidth / w;
    }
}

void StageProgress::onUpdate() {
    const RoundContext* r = round.get();
    const bool inPlay = r && !r->ended;
    const Level_2* d = drill.get();
    // True only with a round and a drill present, so the code below may use d unchecked.
    const bool drilling = inPlay && d && r->playing == "drilling";
    const Level_4* p = polish.get();
    const Transform* layer = p ? p->Spaceship.get() : nullptr;
    // The child count must be tested here, since child(0) is read below whenever this holds.
    const bool polishing = inPlay && layer && layer->childCount() > 0 && r->playing == "polishing";
    show(depth, drilling);
    show(heat, drilling);
    show(dirt, polishing);
    const Screen& s = world().screen();
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    if (drilling) {
        place(depth, 0, 2, w, h);
        place(heat, 1, 2, w, h);
        if (ScreenImage* b = depth.bar.get()) b->fill = clamp01(d->progress);
        if (ScreenImage* b = heat.bar.get()) {
            b->fill = clamp01(d->heat());
            b->fillColor = lerp(kWarm, kHot, d->heat());
        }
        // The drill stops to cool once it is too hot: the label says why.
        if (Text* t = heat.label.get(); t && d->overheated() != hotShown_) {
            // Text and colour are written only when the state flips; until the first overheating
            // the label keeps what it came with.
            hotShown_ = d->overheated();
            t->text = hotShown_ ? "Too hot!" : "Heat";
            t->color = hotShown_ ? Color{1, 0.55f, 0.45f, 1} : Color{1, 1, 1, 1};
        }
    }
    if (polishing) {
        const int left = layer->child(0).childCount();
        // The highest count seen stands for a full bar: with 40 at most and 10 left, the fill is
        // 0.25.
        dirtAtStart_ = std::max(dirtAtStart_, left);
        place(dirt, 0, 1, w, h);
        if (ScreenImage* b = dirt.bar.get()) b->fill = dirtAtStart_ > 0 ? float(left) / float(dirtAtStart_) : 0.0f;
    }
}

}  // namespace rs
