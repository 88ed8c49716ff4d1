// The drilling stage: the cast ring with its three forms and their holes, the
// drill that comes down over it, the work table, and the stage controller
// with its sparks, shavings and motor sound.
#include <memory>

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "scene/CastingLayout.h"
#include "scene/ScenePart.h"
#include "scene/Stage2Assets.h"
#include "scene/props/CastRingLift.h"
#include "stage2/DrillingStage.h"
#include "stage2/Level_2.h"

namespace rs {
namespace {

GameObject& part(World& w, const char* name, Transform* parent, Vec3 localPos, std::shared_ptr<Mesh> mesh = nullptr,
                 MaterialPtr mat = nullptr) {
    GameObject& o = w.createObject(name, parent);
    o.transform().setLocalPosition(localPos);
    if (mesh) o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

// The drill's frame sits this far above the ring's child 1, so that the
// stage's lowest height (-3.5) leaves the bit just through the head.
constexpr float kDrillMount = 2.108f;
constexpr const char* kFormNames[3] = {"CastRing_0", "CastRing_1", "CastRing_2"};
// Each form under the ring group: beside the group's origin, turned back upright.
constexpr Vec3 kFormOffset{0.276f, 0, 0};
constexpr Vec3 kFormEuler{180, 0, 0};

class Stage2Scene final : public ScenePart {
public:
    Stage2Scene(World& world, const Config& config, const GameClips& clips)
        : a_(std::make_shared<Stage2Assets>(makeStage2Assets(config, clips))) {
        registerStage2Templates(world, *a_);
    }

    void build(SceneContext& ctx) override {
        World& w = ctx.world;
        const Stage2Assets& a = *a_;
        const RingMeshes& m = a.meshes;

        // The work table the ring is drilled over; the shavings come to rest on it.
        GameObject& table = part(w, "DrillTable", nullptr, {-1.15f, -0.92f, -4.6f}, m.plate, a.table);
        table.getComponent<MeshRenderer>()->receiveShadows = true;
        table.addComponent<BoxCollider>().setSize({2.7f, 0.06f, 2.6f});
        table.getComponent<BoxCollider>()->setCenter({0, -0.03f, 0});

        // The cast ring, as the mould holds it. The round sequence lifts it out
        // and brings its child 1, the drill, down over it.
        GameObject& ring = w.createObject("Ring");
        ring.transform().setPosition(layout::kCastRingLift.from);
        ring.transform().setLocalEulerAngles(layout::kCastRingTurn.from);

        // Child 0 holds the three forms; each form's first child is its hole.
        GameObject& forms = part(w, "Rings", &ring.transform(), {});
        // The casting lies in the mould where it was poured and is carried up and over to the drill.
        CastRingLift& lift = forms.addComponent<CastRingLift>();
        lift.liftStart = layout::kCastRingLift.from;
        lift.liftEnd = layout::kCastRingLift.to;
        lift.castPosition = kCastingInMould;
        lift.castRotation = Quat::euler(kCastingInMouldEuler);
        lift.arcHeight = kLiftArcHeight;
        lift.formOffset = kFormOffset;
        lift.formRotation = Quat::euler(kFormEuler);
        std::vector<Ref<Transform>> rings;
        Transform* firstHole = nullptr;
        constexpr float kPlugHeight = RingMeshes::kHeadTop - RingMeshes::kHeadBottom;
        for (int i = 0; i < 3; ++i) {
            // Turned back upright inside the upside-down ring group.
            GameObject& form =
                part(w, kFormNames[i], &forms.transform(), kFormOffset, m.forms[static_cast<size_t>(i)], a.castGold);
            form.transform().setLocalEulerAngles(kFormEuler);
            form.addComponent<MeshCollider>().setSharedMesh(m.forms[static_cast<size_t>(i)]);
            BlobShadow& shadow = form.addComponent<BlobShadow>();
            const Vec3 lo = m.forms[static_cast<size_t>(i)]->boundsMin(),
                       hi = m.forms[static_cast<size_t>(i)]->boundsMax();
            shadow.radius = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
            shadow.restHeight = -lo.y;
            GameObject& hole = part(w, "Hole", &form.transform(), {0, RingMeshes::kHeadBottom, 0}, m.plug, a.plugGold);
            part(w, "HoleCentre", &hole.transform(), {0, kPlugHeight, 0});
            part(w, "DrillPoint", &hole.transform(), {0, kPlugHeight, 0});
            if (!firstHole) firstHole = &hole.transform();
            rings.emplace_back(&form.transform());
            form.setActive(false);
        }

        // Child 1: the drill's stand, out of sight above until the lift-out.
        GameObject& rig = part(w, "DrillRig", &ring.transform(), {layout::kCastBandX, layout::kCastBandFromY, 0});
        rig.transform().setLocalEulerAngles({180, 0, 0});
        GameObject& mount = part(w, "DrillMount", &rig.transform(), {0, kDrillMount, 0});
        GameObject& drill = part(w, "Instrument", &mount.transform(), {0, a.InstrumentPositions[0], 0});
        GameObject& bit = part(w, "Bit", &drill.transform(), {}, m.bit, a.bit);
        bit.transform().setLocalEulerAngles({-90, 0, 0});
        part(w, "Chuck", &drill.transform(), {}, m.chuck, a.chuck);
        part(w, "Housing", &drill.transform(), {}, m.housing, a.housing);
        rig.setActive(false);
        ring.setActive(false);

        // The stage controller, switched on by the round sequence.
        GameObject& stage = w.createObject("Level_2");
        stage.setActive(false);
        GameObject& sound = part(w, "DrillSound", &stage.transform(), {});
        AudioSource& source = sound.addComponent<AudioSource>();
        source.clip = a.drillLoop;
        source.loop = true;
        source.playOnStart = true;  // runs from the stage's start; the stage only swells its volume
        source.setVolume(0);

        GameObject& sparks = part(w, "FX_Sparks", &stage.transform(), {});
        ParticleEmitter& e = sparks.addComponent<ParticleEmitter>();
        e.rate = 180;
        e.lifetime = 0.32f;
        e.lifetimeJitter = 0.45f;
        e.speed = 2.6f;
        e.speedJitter = 0.5f;
        e.startSize = 0.05f;
        e.endSize = 0.008f;
        e.startColor = {1.0f, 0.9f, 0.55f, 1};
        e.endColor = {1.0f, 0.35f, 0.05f, 0};
        e.gravity = {0, -9.0f, 0};
        e.shape = ParticleEmitter::Shape::Cone;
        e.shapeRadius = 0.03f;
        e.coneAngle = 65;
        e.blend = ParticleEmitter::Blend::Additive;
        e.maxParticles = 120;
        sparks.setActive(false);

        GameObject& shavings = part(w, "RingParticles", &stage.transform(), {});

        Level_2& l2 = stage.addComponent<Level_2>();
        l2.DrillSound = &source;
        l2.mechanicType = a.mechanicType;
        l2.smokeCount = a.smokeCount;
        l2.SmokeDistance = a.SmokeDistance;
        l2.FX_Sparks = &sparks.transform();
        l2.RingParticles = &shavings.transform();
        l2.InstrumentMaterial = a.bit;
        l2.InstrumentColors = a.InstrumentColors;
        l2.InstrumentPositions = a.InstrumentPositions;
        l2.MaxShavings = a.MaxShavings;
        l2.Instrument = &drill.transform();
        l2.Hole = firstHole;

        DrillingStage& drilling = stage.addComponent<DrillingStage>();
        drilling.controller = &l2;
        ctx.addStage("drilling", drilling);
        // The cast ring passes from the pouring to the drilling.
        if (RoundContext* round = ctx.round) {
            round->addProp("CastRing", ring.transform());
            round->addProp("CastRingBand", rig.transform());
            for (size_t f = 0; f < rings.size(); ++f) round->addProp("CastRing_" + std::to_string(f), *rings[f]);
        }
    }

private:
    std::shared_ptr<Stage2Assets> a_;
};

}  // namespace

std::unique_ptr<ScenePart> makeStage2Scene(World& world, const Config& config, const GameClips& clips) {
    return std::make_unique<Stage2Scene>(world, config, clips);
}

}  // namespace rs
