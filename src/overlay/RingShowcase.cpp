#include "overlay/RingShowcase.h"

#include <algorithm>
#include <cmath>

#include "core/CornerLayout.h"
#include "core/RoundContext.h"
#include "overlay/RingNames.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

constexpr float kHeaderFraction = 0.24f;  // the header's height, of the shorter side
constexpr float kCellAspect = 1.2f;       // a cell's height over its width
constexpr float kFlingDecay = 4;          // a fling slows by e each quarter second
constexpr float kRingFill = 0.3f;         // the ring's radius, of the cell's width
constexpr float kRingRadius = 0.7f;       // a finished ring's reach from its centre, in its own units

void setActive(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void RingShowcase::onCreate() { closeZone_ = world().input().addTapZone(); }

int RingShowcase::columns() const {
    const Screen& s = world().screen();
    // Two on a phone held upright, more on a wide screen.
    return std::max(2, static_cast<int>(static_cast<float>(s.width) / (0.3f * static_cast<float>(s.height))));
}

float RingShowcase::cellWidth() const { return static_cast<float>(world().screen().width) / columns(); }
float RingShowcase::cellHeight() const { return kCellAspect * cellWidth(); }

float RingShowcase::contentTop() const {
    const Screen& s = world().screen();
    return static_cast<float>(s.height) - kHeaderFraction * static_cast<float>(std::min(s.width, s.height));
}

float RingShowcase::maxScroll() const {
    const int rows = (rings + columns() - 1) / columns();
    return std::max(0.0f, rows * cellHeight() - contentTop());
}

int RingShowcase::slotsFor(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const int cols = std::max(2, static_cast<int>(w / (0.3f * h)));
    const float top = h - kHeaderFraction * std::min(w, h);
    const int rows = static_cast<int>(std::ceil(top / (kCellAspect * w / cols))) + 1;
    return cols * rows;
}

Vec2 RingShowcase::cellCentre(int ring) const {
    const int cols = columns();
    const int row = ring / cols, col = ring % cols;
    return {cellWidth() * (static_cast<float>(col) + 0.5f),
            contentTop() - cellHeight() * (static_cast<float>(row) + 0.5f) + scroll_};
}

void RingShowcase::onUpdate() {
    const float dt = time().unscaledDeltaTime();
    handleTouch(dt);
    if (!world().reducedMotion()) turn_ = std::fmod(turn_ + kTurnDegreesPerSecond * dt, 360.0f);
    placeChrome();
    placeSlots();
}

void RingShowcase::handleTouch(float dt) {
    Input& in = world().input();
    if (in.takeTap(closeZone_)) closed_ = true;
    const float y = in.pointerPosition().y;
    if (in.pointerDown()) {
        dragging_ = true;
        velocity_ = 0;
        lastY_ = y;
    }
    if (dragging_ && in.pointerHeld()) {
        const float dy = y - lastY_;
        scroll_ += dy;  // the finger carries the grid: up shows older rings
        if (dt > 0) velocity_ = dy / dt;
        lastY_ = y;
    }
    if (in.pointerUp()) dragging_ = false;
    if (!dragging_ && velocity_ != 0) {
        scroll_ += velocity_ * dt;
        velocity_ *= std::exp(-kFlingDecay * dt);
        if (std::abs(velocity_) < 5) velocity_ = 0;
    }
    const float top = maxScroll();
    if (scroll_ < 0 || scroll_ > top) velocity_ = 0;
    scroll_ = clamp(scroll_, 0.0f, top);
}

void RingShowcase::placeChrome() {
    const Screen& s = world().screen();
    const CornerLayout row(s);
    const float w = row.width, h = row.height, unit = std::min(w, h);
    const float top = contentTop();
    if (ScreenImage* p = Header.get()) {
        p->anchor = {0.5f, (0.5f * (top + h)) / h};
        p->heightFraction = (h - top) / h;
        p->aspect = w / std::max(1.0f, h - top);
    }
    // The cross in the top-right corner, where a phone's back would be looked for.
    const Vec2 cross{w - row.margin - 0.5f * row.size, h - row.margin - 0.5f * row.size};
    const float reach = row.reach();
    world().input().setTapZone(closeZone_, {cross.x - reach, cross.y - reach}, {cross.x + reach, cross.y + reach});
    if (ScreenImage* c = Close.get()) {
        c->anchor = {cross.x / w, cross.y / h};
        c->heightFraction = row.size / h;
    }
    if (Text* t = Heading.get()) {
        t->anchor = {0.5f, cross.y / h};
        t->heightFraction = 0.075f * unit / h;
    }
    if (Text* t = Tally.get()) {
        t->anchor = {0.5f, (0.5f * (top + cross.y - 0.5f * row.size)) / h};
        t->heightFraction = 0.045f * unit / h;
    }
    const float most = maxScroll();
    setActive(ScrollThumb.get() ? &ScrollThumb->gameObject() : nullptr, most > 0);
    if (ScreenImage* b = ScrollThumb.get(); b && most > 0) {
        // As long as the share of the rings in view, at the share scrolled.
        const float track = top - 2 * row.margin;
        const float length = std::max(0.06f * unit, track * top / (top + most));
        const float y = top - row.margin - 0.5f * length - (track - length) * (scroll_ / most);
        const float thick = 0.014f * unit;
        b->anchor = {(w - 0.5f * row.margin) / w, y / h};
        b->heightFraction = length / h;
        b->aspect = thick / length;
    }
    setActive(Invitation.get(), rings == 0);
    if (rings == 0) {
        if (ScreenImage* i = InvitationIcon.get()) {
            i->anchor = {0.5f, 0.56f * top / h};
            i->heightFraction = 0.34f * unit / h;
        }
        if (Text* t = InvitationText.get()) {
            t->anchor = {0.5f, 0.56f * top / h - 0.32f * unit / h};
            t->heightFraction = 0.05f * unit / h;
            t->maxWidthFraction = 0.8f;
        }
    }
}

void RingShowcase::bind(Slot& s, int ring) {
    s.ring = ring;
    const int number = rings - ring;  // newest first
    const int level = number - 1;
    const int form = formOf(level), material = materialOf(level);
    for (int f = 0; f < 3; ++f) setActive(s.forms[f].get(), f == form);
    if (MeshRenderer* g = s.gems[form].get()) g->setMaterial(gemMaterials[material]);
    // Written into the texts' own room: scrolling asks the heap for nothing.
    if (Text* t = s.name.get()) t->text.assign(scratch_, writeRingName(number, scratch_, sizeof scratch_));
    if (Text* t = s.making.get()) t->text.assign(scratch_, writeRingMaking(level, scratch_, sizeof scratch_));
}

void RingShowcase::placeSlots() {
    const Camera* cam = camera.get();
    const Screen& sc = world().screen();
    const float h = static_cast<float>(sc.height), w = static_cast<float>(sc.width);
    const float unit = std::min(w, h);
    const int cols = columns();
    const float ch = cellHeight(), cw = cellWidth(), top = contentTop();
    const int firstRow = static_cast<int>(scroll_ / ch);
    // World units a pixel at the rings' depth.
    const float perPixel = cam ? 2 * kRingDepth * cam->halfHeightSlope() / h : 0.01f;
    const float scale = kRingFill * cw * perPixel / kRingRadius;
    const int count = static_cast<int>(slots.size());
    for (int i = 0; i < count; ++i) {
        // Each ring keeps the slot of its number among those in view: a row
        // that scrolls in takes the slots of the row that scrolled out.
        const int ring = firstRow * cols + i;
        Slot& s = slots[static_cast<size_t>(ring % count)];
        const Vec2 c = cellCentre(ring);
        // A row wholly under the header or below the screen has nothing to draw.
        const bool shown = ring < rings && cam && c.y + 0.5f * ch > 0 && c.y - 0.5f * ch < top;
        setActive(s.root ? &s.root->gameObject() : nullptr, shown);
        if (!shown) continue;
        if (s.ring != ring) bind(s, ring);
        const Vec2 ringAt{c.x, c.y + 0.12f * ch};
        const Ray r = cam->screenPointToRay(ringAt);
        const float along = r.direction.z > 1e-4f ? kRingDepth / r.direction.z : kRingDepth;
        Transform& t = *s.root;
        t.setPosition(r.origin + r.direction * along);
        t.setLocalScale({scale, scale, scale});
        // Standing, the setting up, turned to show the band; each a little apart from the next.
        t.setLocalEulerAngles({12, 70 + turn_ + 37.0f * static_cast<float>(ring % 5), 180});
        // Labels under the ring; gone under the header as their ring scrolls up behind it.
        const float nameY = c.y - 0.3f * ch, makingY = c.y - 0.41f * ch;
        if (Text* n = s.name.get()) {
            n->anchor = {c.x / w, nameY / h};
            n->heightFraction = 0.05f * unit / h;
            n->maxWidthFraction = 0.92f * cw / w;
            n->color.a = nameY + 0.03f * unit < top ? 1.0f : 0.0f;
            n->outline.a = 0.8f * n->color.a;
        }
        if (Text* m = s.making.get()) {
            m->anchor = {c.x / w, makingY / h};
            m->heightFraction = 0.034f * unit / h;
            m->maxWidthFraction = 0.9f * cw / w;
            m->color.a = makingY + 0.05f * unit < top ? 0.85f : 0.0f;
            m->outline.a = 0.8f * m->color.a;
        }
    }
}

}  // namespace rs
