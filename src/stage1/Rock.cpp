/*
 * A piece of rock answers the hammer's trigger contact by breaking into pieces of the next type,
 * from 0 up to 3, and throwing out effects. onTriggerStay picks the break by type: shedChunk frees
 * chunks already attached to a whole rock, shatter replaces a piece with a newly made cluster, and
 * a type 3 piece simply goes. These breaks lead through CreateParticles, which may drop the gem,
 * and on to CreateGold. The flag canBeat gates it all, and the Wait routine reopens it when
 * Level_1 sets newIterationStated. Strike strength, debris list and gem reference are shared
 * through Level_1.
 */
#include "stage1/Rock.h"

#include <string>
#include <vector>

#include "core/GameSettings.h"
#include "core/RoundContext.h"
#include "core/SoundController.h"
#include "effects/Gold.h"
#include "effects/Ruby.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "stage1/Level_1.h"

namespace rs {

void Rock::onStart() {
    startRoutine(ManiAnim());
    if (type != 0) {
        canBeat = false;
        startRoutine(Wait());
    } else {
        canBeat = true;
        // A new whole rock ignores the hammer for its first half second, until NewItem sets
        // canBeat.
        if (isNew) {
            canBeat = false;
            startRoutine(NewItem());
        }
    }
    // Each break makes lighter pieces: mass 4 for a whole rock, then 3, 2 and 1 for a type 3
    // piece.
    if (auto* body = gameObject().getComponent<RigidBody>()) body->setMass(static_cast<float>(4 - type));
}

Routine Rock::routineNamed(std::string_view name) {
    if (name == "ManiAnim") return ManiAnim();
    if (name == "NewItem") return NewItem();
    if (name == "Wait") return Wait();
    return {};
}

Routine Rock::ManiAnim() {
    co_await seconds(0.3);
    gameObject().setLayer(0);
}

Routine Rock::NewItem() {
    co_await seconds(0.5);
    canBeat = true;
}

Routine Rock::Wait() {
    canBeat = false;
    // The level is looked up again at each check, so no reference to it is held across the
    // suspension.
    co_await waitWhile([this] { return !instanceOf<Level_1>(world())->newIterationStated; });
    canBeat = true;
}

// A piece not started yet starts its Wait on its first frame.
void Rock::holdUntilNextTouch() {
    canBeat = false;
    if (started()) startRoutine(Wait());
}

void Rock::shedChunk(Transform& chunk, bool switchOn) {
    GameObject& obj = chunk.gameObject();
    if (auto* mc = obj.getComponent<MeshCollider>()) mc->setEnabled(true);
    if (auto* body = obj.getComponent<RigidBody>()) body->setKinematic(false);
    if (auto* shadow = obj.getComponent<BlobShadow>()) shadow->setEnabled(true);
    if (auto* rock = obj.getComponent<Rock>()) {
        rock->type = 1;
        if (switchOn) rock->setEnabled(true);
        // Its first frame ran with the whole rock's, so it may be beatable
        // already: the strike that sheds it must not shatter it too.
        rock->holdUntilNextTouch();
    }
    chunk.setParent(instanceOf<Level_1>(world())->RockParticlesParent.get(), true);
}

void Rock::shatter(int pieceType) {
    Level_1& level = *instanceOf<Level_1>(world());
    GameObject& cluster = instantiate("Rock_1", level.RockParticlesParent.get());
    Level_1::Tint(cluster);
    Transform& ct = cluster.transform();
    ct.setPosition(transform().position());
    ct.setLocalScale(ct.localScale() * scale);
    // Runs backwards because setParent takes the piece out of the cluster, which would shift the
    // later indices of a forward loop.
    for (int i = ct.childCount() - 1; i >= 0; --i) {
        Transform& piece = ct.child(i);
        Rock& made = piece.gameObject().addComponent<Rock>();
        // Set before the piece's onStart, which reads the type to choose its wait and its mass.
        made.type = pieceType;
        // A later physics step of this frame may come before its first frame.
        made.canBeat = false;
        piece.setParent(level.RockParticlesParent.get(), true);
    }
    // Dust and gold use this rock's own type and position, not those of the pieces.
    CreateParticles();
    destroy(gameObject());
    level.crushed = true;
    startRoutine(Wait());
}

void Rock::onTriggerStay(Collider& other) {
    // The contact is reported for as long as the hammer stays in the trigger, so without this gate
    // one strike could break the same piece repeatedly.
    if (!canBeat) return;
    const bool hammer = other.gameObject().compareTag("hammer");
    if (!hammer) return;
    Level_1& level = *instanceOf<Level_1>(world());
    const GameSettings& settings = *instanceOf<GameSettings>(world());
    if (type == 0) {
        const int k = settings.RockPartCount[static_cast<size_t>(level.hammerVal)];
        Transform& self = transform();
        // A shed chunk leaves the front of the list, so the next one is first
        // again. The bound follows the chunks still attached, so at most half leave per hit.
        for (int i = 0; i < clamp(k, 0, self.childCount()); ++i) shedChunk(self.child(0), false);
        if (self.childCount() == 0) {
            // A lone chunk never stays behind on the rock. With 2 chunks and k = 2 the loop sheds
            // one, and the last is freed here along with the rock's removal.
            destroy(gameObject());
        } else if (self.childCount() == 1) {
            shedChunk(self.child(0), true);
            destroy(gameObject());
        }
        if (k > 0) CreateParticles();
        level.crushed = true;
        startRoutine(Wait());
    } else if (type == 1) {
        shatter(2);
    } else if (type == 2) {
        // A strike charged below 0.1 leaves the piece whole and still beatable.
        if (level.strikeCharge >= 0.1f) shatter(3);
    } else if (type == 3) {
        CreateParticles();
        startRoutine(Wait());
        destroy(gameObject());
    }
}

void Rock::CreateParticles() {
    Level_1& level = *instanceOf<Level_1>(world());
    RoundContext& round = *instanceOf<RoundContext>(world());
    World& w = world();
    const Vec3 at = transform().position();

    // The gem needs at least 7 in shootNum and 12 on the timer. Storing it in level.ruby keeps
    // later breaks from dropping a second one while it exists.
    if (level.shootNum > 6 && level.timer >= 12 && !level.ruby) {
        // Forms count from 0 but the gem names from 1, so form 2 gives "Ruby 3".
        const std::string name = round.TEST_level_3 ? std::string("Ruby") : "Ruby " + std::to_string(round.form() + 1);
        GameObject& gem = instantiate(name, nullptr);
        level.ruby = &gem.transform();
        gem.transform().setPosition(at);
        round.nextLevel = true;
        instanceOf<SoundController>(world())->PlayClip(SoundType::ruby);
        gem.getComponent<MeshRenderer>()->setMaterial(round.GemMaterials[static_cast<size_t>(round.material())]);
        if (Ruby* flight = gem.getComponent<Ruby>()) flight->plate = round.prop("Tarelka");
    }

    // The upper bound of an integer range is excluded, as the index picks below rely on, so this
    // gives 5 to 7 pieces.
    const int debris = w.random().range(5, 8);
    for (int i = 0; i < debris; ++i) {
        if (level.rockParticleList.size() >= static_cast<size_t>(level.MaxDebris)) continue;
        const int pick = w.random().range(0, static_cast<int>(level.RockParticles.size()));
        GameObject& d = instantiate(*level.RockParticles[static_cast<size_t>(pick)], level.RockParticlesParent.get());
        d.transform().setPosition(at);
        RigidBody* body = d.getComponent<RigidBody>();
        level.rockParticleList.push_back(body);
        const float s = w.random().range(0.1f, 0.4f);
        d.transform().setLocalScale({s, s, s});
        // sd flips the whole vector, se and sf only y and z. Each axis gets a push of 50 to 100
        // either way: x 60, y 80, z 70 with sd -1, se -1, sf 1 gives (-60, 80, -70).
        const float sd = w.random().range(0, 2) == 0 ? 1.0f : -1.0f;
        const float x = w.random().range(50.0f, 100.0f);
        const float se = w.random().range(0, 2) == 0 ? 1.0f : -1.0f;
        const float y = w.random().range(50.0f, 100.0f);
        const float sf = w.random().range(0, 2) == 0 ? 1.0f : -1.0f;
        const float z = w.random().range(50.0f, 100.0f);
        body->addForce(Vec3{x, se * y, sf * z} * sd);
    }

    GameObject& dust = level.takeDust(type);
    dust.transform().setPosition({at.x, 1.86f, at.z});
    destroy(dust, 3);

    CreateGold();
}

void Rock::CreateGold() {
    Level_1& level = *instanceOf<Level_1>(world());
    World& w = world();
    const Vec3 at = transform().position();
    // The strike's hammerVal sets the base count, and chance adds 0 to 2.
    const int n =
        instanceOf<GameSettings>(world())->GoldPartCount[static_cast<size_t>(level.hammerVal)] + w.random().range(0, 3);
    for (int i = 0; i < n; ++i) {
        const int pick = w.random().range(0, static_cast<int>(level.GoldParticles.size()));
        GameObject& g = level.takeGold(pick);
        const float a = w.random().range(-0.4f, 0.4f);
        const float b = w.random().range(-0.4f, 0.4f);
        g.transform().setPosition({at.x + a, 1.86f, at.z + b});
        const float s = w.random().range(0.2f, 0.4f);
        // Gold comes from a pool, so size, material, delay and callback are set on every take
        // rather than relied on from an earlier flight.
        g.transform().setLocalScale({s, s, s});
        g.getComponent<MeshRenderer>()->setMaterial(level.GoldMaterial);
        Gold& gold = *g.getComponent<Gold>();
        gold.delay = static_cast<float>(i);
        // The callback runs later, so it holds a Ref and checks it: gold landing after the level
        // has gone adds nothing.
        gold.landed = [crucible = Ref<Level_1>(&level)] {
            if (crucible) crucible->PlusGold();
        };
    }
}

}  // namespace rs
