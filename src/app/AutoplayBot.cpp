#include "app/AutoplayBot.h"

#include <cmath>
#include <stdexcept>

#include "core/RoundContext.h"
#include "platform/math/Math.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "stage1/Level_1.h"
#include "stage1/Rock.h"
#include "stage2/Level_2.h"
#include "stage3/Level_3.h"
#include "stage4/Level_4.h"
#include "stage4/RubyDrag.h"

namespace rs {

namespace {

constexpr float kRollingSpeed = 0.3f;  // m/s: a piece faster than this is still rolling from a break

Camera* mainCamera(World& world) {
    RoundContext* d = instanceOf<RoundContext>(world);
    if (!d || !d->CamTransform) return nullptr;
    return d->CamTransform->gameObject().getComponent<Camera>();
}

}  // namespace

std::string AutoplayBot::unplayable(const StageTable& stages) {
    std::string names;
    for (const StageRow& row : stages)
        if (row.bot == BotPlay::Unset) names += (names.empty() ? "\"" : ", \"") + row.name + "\"";
    return names;
}

namespace {

const StageTable& playable(const StageTable& stages) {
    const std::string names = AutoplayBot::unplayable(stages);
    if (!names.empty()) throw std::logic_error("autoplay: the bot cannot play the stage " + names);
    return stages;
}

}  // namespace

AutoplayBot::AutoplayBot(World& world, const std::string& handOverAt, const StageTable& stages)
    : world_(world),
      stages_(playable(stages)),
      handOverStage_(handOverAt.empty() ? -1 : stageIndex(stages, findStage(stages, handOverAt))) {}

AutoplayBot::AutoplayBot(World& world, const StageRow* catchUpTo, bool keepPlaying, const StageTable& stages)
    : world_(world),
      stages_(playable(stages)),
      handOverStage_(stageIndex(stages, catchUpTo)),
      keepPlaying_(keepPlaying) {}

// The stage that waits for the player, read off the director's hints.
const StageRow* AutoplayBot::stageOf(World& world, const StageTable& stages) {
    RoundContext* d = instanceOf<RoundContext>(world);
    if (!d || d->ended) return nullptr;
    const StageRow* row = findStage(stages, d->playing);
    if (!row) return nullptr;
    // The hammer comes with the smashing's controller, the taps count once the pour runs.
    if (row->bot == BotPlay::Smash && !instanceOf<Level_1>(world)) return nullptr;
    if (row->bot == BotPlay::Pour && !d->speedAnim) return nullptr;
    return row;
}

void AutoplayBot::press(Vec2 p, std::vector<PointerEvent>& out) {
    held_ = true;
    pos_ = start_ = p;
    framesInStep_ = 0;
    out.push_back({PointerEvent::Type::Down, p});
}

void AutoplayBot::move(Vec2 p, std::vector<PointerEvent>& out) {
    const Screen& s = world_.screen();
    p = {clamp(p.x, 0.0f, static_cast<float>(s.width)), clamp(p.y, 0.0f, static_cast<float>(s.height))};
    if (p == pos_) return;
    pos_ = p;
    out.push_back({PointerEvent::Type::Move, p});
}

void AutoplayBot::release(std::vector<PointerEvent>& out) {
    if (!held_) return;
    held_ = false;
    framesInStep_ = 0;
    out.push_back({PointerEvent::Type::Up, pos_});
}

void AutoplayBot::poll(uint64_t frame, std::vector<PointerEvent>& out) {
    if (handedOver_) {
        if (player_) player_->poll(frame, out);
        return;
    }
    const StageRow* now = stageOf(world_, stages_);
    if (now != stage_) {
        release(out);
        stage_ = now;
        step_ = 0;
        framesInStep_ = 0;
    }
    // Stages come in the order of the table; the gem-freeing stage may be switched off.
    if (!caughtUp_ && handOverStage_ >= 0 && stageIndex(stages_, now) >= handOverStage_) {
        caughtUp_ = true;
        if (!keepPlaying_) {
            release(out);
            handedOver_ = true;
            return;
        }
    }
    ++framesInStep_;
    switch (now ? now->bot : BotPlay::Unset) {
        case BotPlay::Unset: release(out); break;
        case BotPlay::Smash: smash(out); break;
        case BotPlay::Pour: pour(out); break;
        case BotPlay::Drill: drill(out); break;
        case BotPlay::FreeGem: freeGem(out); break;
        case BotPlay::Polish: polish(out); break;
        case BotPlay::SetGem: setGem(out); break;
        case BotPlay::Tap: tap(out); break;
    }
}

// Drag the hammer so that its head comes down on the nearest rock it can reach, wind up, strike.
void AutoplayBot::smash(std::vector<PointerEvent>& out) {
    Level_1* l1 = instanceOf<Level_1>(world_);
    if (!l1 || !l1->Hammer || !l1->RockParticlesParent) return;
    const Screen& s = world_.screen();
    const float unit = s.width * Level_1::kScreenWidthsPerUnit;  // pixels per world unit of hammer travel
    if (!held_) {
        // Let the strike and the return finish before the next touch.
        if (l1->striking() || l1->returning() || framesInStep_ < 8) return;
        const Vec3 h = l1->Hammer->position();
        const Vec3 head = Level_1::aimPointFor(h);  // where the head would come down now
        Transform* best = nullptr;
        float bestD = 1e9f;
        Transform& parent = *l1->RockParticlesParent;
        for (int i = 0; i < parent.childCount(); ++i) {
            Transform& c = parent.child(i);
            Rock* r = c.gameObject().getComponent<Rock>();
            if (!r || !c.gameObject().activeInHierarchy()) continue;
            const Vec3 p = c.position();
            // The head lands ahead of the grip: a rock outside that reach, still in
            // the air or fallen off the table is struck in vain.
            if (p.y < 0.5f || p.y > 2.2f || p.x < Level_1::kGripMinX || p.x > Level_1::kGripMaxX ||
                p.z < Level_1::kGripMinZ + Level_1::kStrikeAhead || p.z > Level_1::kGripMaxZ + Level_1::kStrikeAhead)
                continue;
            float d = (p.x - head.x) * (p.x - head.x) + (p.z - head.z) * (p.z - head.z);
            // One still rolling from a break is hard to hit: any lying still comes first.
            if (const RigidBody* body = c.gameObject().getComponent<RigidBody>();
                body && body->velocity().length() > kRollingSpeed)
                d += 100;
            if (d < bestD) {
                bestD = d;
                best = &c;
            }
        }
        target_ = best;
        hammerAtPress_ = h;
        const Vec3 target = best ? best->position() : Vec3{0, 0, 0};
        const Vec2 startPx{s.width * 0.5f, s.height * 0.4f};
        aim_ = startPx + Vec2{(target.x - h.x) * unit, (target.z - Level_1::kStrikeAhead - h.z) * unit};
        press(startPx, out);
        return;
    }
    // A rock knocked along by the debris is followed until the strike.
    if (const Transform* t = target_.get(); t && t->gameObject().activeInHierarchy()) {
        const Vec3 p = t->position();
        aim_ = start_ + Vec2{(p.x - hammerAtPress_.x) * unit, (p.z - Level_1::kStrikeAhead - hammerAtPress_.z) * unit};
    }
    // Glide to the aim over 0.25 s, keep winding up, then let go.
    const float u = clamp01(framesInStep_ / 15.0f);
    move(lerp(start_, aim_, u), out);
    if (framesInStep_ >= 15 + 20 + (step_++ % 3) * 8) release(out);
}

// One tap starts the pour; a few more speed it up.
void AutoplayBot::pour(std::vector<PointerEvent>& out) { tap(out); }

// A tap in the middle of the screen every 13 frames.
void AutoplayBot::tap(std::vector<PointerEvent>& out) {
    const Screen& s = world_.screen();
    if (held_) {
        release(out);
        return;
    }
    if (framesInStep_ >= 12) press({s.width * 0.5f, s.height * 0.5f}, out);
}

// Hold control: hold until through. Drag control: strokes down the screen,
// resting whenever the drill runs hot.
void AutoplayBot::drill(std::vector<PointerEvent>& out) {
    Level_2* l2 = instanceOf<Level_2>(world_);
    if (!l2 || l2->level_2_ended) {
        release(out);
        return;
    }
    const Screen& s = world_.screen();
    if (!l2->mechanicType) {
        if (!held_) press({s.width * 0.5f, s.height * 0.5f}, out);
        return;
    }
    if (l2->overheated() || (!held_ && l2->heat() > 0.3f)) {
        release(out);
        return;
    }
    if (!held_) {
        if (framesInStep_ > 3) press({s.width * 0.5f, s.height * 0.92f}, out);
        return;
    }
    const float y = pos_.y - s.height * 0.006f;
    if (l2->heat() > 0.85f || y < s.height * 0.05f) {
        release(out);
        return;
    }
    move({pos_.x, y}, out);
}

// Keep the pick poking while sweeping the aim around the turning shell.
void AutoplayBot::freeGem(std::vector<PointerEvent>& out) {
    const Screen& s = world_.screen();
    const Vec2 c{s.width * 0.5f, s.height * 0.5f};
    if (!held_) {
        press(c, out);
        return;
    }
    const float t = framesInStep_ / 60.0f;
    // Up to 50 degrees of yaw and 60 of pitch about the gem, so the pick works
    // the whole shell. A drag turns the pick from where the last one left it:
    // the sweep is measured from there, or stray touches would carry it off
    // into a corner for good.
    const Level_3* l3 = instanceOf<Level_3>(world_);
    const Vec3 kept = l3 ? l3->PencilStartPos() : Vec3{};
    const float pixelsPerDegree = 0.005f * s.width;
    const Vec2 sweep{std::sin(t * 0.9f) * 50.0f + kept.y, std::sin(t * 0.37f) * 60.0f - kept.x};
    move(c + sweep * pixelsPerDegree, out);
    if (framesInStep_ > 600) release(out);  // a fresh touch now and then
}

// Sweep the brush over the gem in a widening spiral.
void AutoplayBot::polish(std::vector<PointerEvent>& out) {
    RoundContext* d = instanceOf<RoundContext>(world_);
    Transform* gem = d ? d->prop("Gem") : nullptr;
    Camera* cam = mainCamera(world_);
    const Screen& s = world_.screen();
    Vec2 centre{s.width * 0.5f, s.height * 0.5f};
    if (cam && gem) {
        const Vec3 p = cam->worldToScreenPoint(gem->position());
        centre = {p.x, p.y - s.height * 0.15f};
    }
    const float t = framesInStep_ / 60.0f;
    const float r = s.width * (0.03f + 0.1f * (0.5f + 0.5f * std::sin(t * 0.9f)));
    const Vec2 p = centre + Vec2{std::cos(t * 5.0f) * r, std::sin(t * 5.0f) * r};
    if (!held_)
        press(p, out);
    else
        move(p, out);
}

// Touch the gem and drag it down into the setting.
void AutoplayBot::setGem(std::vector<PointerEvent>& out) {
    RoundContext* d = instanceOf<RoundContext>(world_);
    Camera* cam = mainCamera(world_);
    Transform* holder = d ? d->prop("Gem") : nullptr;
    if (!holder || !cam) return;
    const Screen& s = world_.screen();
    const Vec3 gem = holder->position();
    if (!held_) {
        if (framesInStep_ < 10) return;
        const Vec3 p = cam->worldToScreenPoint(gem);
        press({p.x, p.y}, out);
        aim_ = {p.x, p.y + (0.56f - gem.y) * s.width / 1.5f};
        return;
    }
    if (framesInStep_ > 90) {
        release(out);  // missed: try again
        return;
    }
    move(lerp(start_, aim_, framesInStep_ / 30.0f), out);
}

}  // namespace rs
