// The round's own props: the cup that pours, the mould, the finished rings on
// their way to the pillow, and the fireworks of the finale.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "effects/Finale.h"
#include "effects/Salut.h"
#include "effects/SalutCloud.h"
#include "effects/SalutPart.h"
#include "platform/fx/Animator.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/geometry/MeshBuilder.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "pouring/PouringStage.h"
#include "scene/CastingLayout.h"
#include "scene/RingMetal.h"
#include "scene/ScenePart.h"
#include "scene/designer/Config.h"
#include "scene/props/MouldFill.h"
#include "scene/props/ShownOnceMoved.h"
#include "stage4/SettingStage.h"

namespace rs {
namespace {

using MeshPtr = std::shared_ptr<Mesh>;

// The sparks' trails draw from a generator of their own, not the game's.
constexpr uint64_t kEmberSeed = 0x5a17;

// The three ring forms: a plain band, a wide flat band, and a twisted-profile band.
struct RingForm {
    float majorRadius;
    float minorRadius;
    float widthScale;  // band width along the ring's axis
};
constexpr RingForm kRingForms[3] = {{0.52f, 0.085f, 1.0f}, {0.5f, 0.07f, 2.4f}, {0.54f, 0.1f, 0.8f}};

// A finished ring standing in its own yz plane (axis along x), the setting on top.
MeshPtr finishedRingMesh(const RingForm& f) {
    MeshPtr band = MeshBuilder::torus(f.majorRadius, f.minorRadius, 48, 14);
    // The torus lies in xz around y: stand it up around x and widen the band along x.
    MeshBuilder::transform(*band, {}, Quat::euler(0, 0, 90), {1, f.widthScale, 1});
    return band;
}

// The setting, at the ring's top in local -y (the ring hangs upside down); one
// per form so the three rings read apart: four claws, a closed bezel, a crown of six.
MeshPtr settingMesh(int form) {
    if (form == 1) {
        MeshPtr bezel = MeshBuilder::cylinder(0.17f, 0.19f, 0.16f, 24, true);
        MeshPtr lip = MeshBuilder::torus(0.175f, 0.025f, 24, 6);
        MeshBuilder::transform(*lip, {0, 0.08f, 0});
        MeshBuilder::append(*bezel, *lip);
        return bezel;
    }
    const int claws = form == 0 ? 4 : 6;
    const float reach = form == 0 ? 0.14f : 0.155f;
    MeshPtr cup = MeshBuilder::cylinder(0.13f, form == 0 ? 0.17f : 0.2f, 0.12f, 16, true);
    for (int i = 0; i < claws; ++i) {
        MeshPtr claw = MeshBuilder::box({0.035f, form == 0 ? 0.16f : 0.22f, 0.035f});
        const float a = (45.0f + 360.0f / static_cast<float>(claws) * static_cast<float>(i)) * kDeg2Rad;
        MeshBuilder::transform(*claw, {reach * std::cos(a), form == 0 ? 0.1f : 0.13f, reach * std::sin(a)});
        MeshBuilder::append(*cup, *claw);
    }
    return cup;
}

// How high above its band each setting holds the gem's centre: the girdle just
// under the claw tips, inside the bezel's lip, under the crown's tips.
constexpr float kSeatAboveBand[3] = {0.158f, 0.093f, 0.21f};

// The crown ring's band carries a row of beads along each edge.
void addBeads(Mesh& band, const RingForm& f) {
    constexpr int kBeads = 28;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < kBeads; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kBeads;
            MeshPtr bead = MeshBuilder::icosphere(0.028f, 1);
            // The band stands around x: beads on circles at either edge of its width.
            MeshBuilder::transform(*bead, {side * f.minorRadius * f.widthScale * 0.8f, f.majorRadius * std::cos(a),
                                           f.majorRadius * std::sin(a)});
            MeshBuilder::append(band, *bead);
        }
    }
}

// One half of the mould with the groove the ring is cast in, drawn as a dark
// channel on the top face; each form gets its own width.
MeshPtr mouldHalfMesh(int form) {
    MeshPtr block = MeshBuilder::box({0.75f, 0.5f, 1.5f});
    MeshBuilder::transform(*block, {0.375f, 0, 0});
    MeshPtr groove = MeshBuilder::torus(0.42f, 0.07f + 0.02f * form, 40, 8);
    MeshBuilder::transform(*groove, {0, kMouldGrooveHeight - 0.06f, 0}, Quat::identity(), {1, 0.2f, 1});
    MeshBuilder::append(*block, *groove, true);
    return block;
}

// The pouring cup: an outer wall, a lip and an inner wall down to its floor,
// so it reads as a vessel from any side.
MeshPtr cupMesh() {
    return MeshBuilder::lathe({{0.001f, -0.3f},
                               {0.24f, -0.3f},
                               {0.24f, -0.3f},
                               {0.3f, -0.1f},
                               {0.33f, 0.25f},
                               {0.36f, 0.3f},
                               {0.36f, 0.3f},
                               {0.31f, 0.3f},
                               {0.31f, 0.3f},
                               {0.285f, 0.22f},
                               {0.255f, -0.1f},
                               {0.2f, -0.24f},
                               {0.2f, -0.24f},
                               {0.001f, -0.24f}},
                              28);
}

AnimationClip pourTilt() {
    AnimationClip c;
    c.length = 5;
    c.tracks.push_back({"",
                        AnimationClip::Track::Property::EulerAngles,
                        {{0, {10, 0, 0}}, {0.8f, {-55, 0, 0}}, {4.0f, {-60, 0, 0}}, {4.8f, {0, 0, 0}}}});
    // The gold in the cup sinks as it runs out, to a film on the floor.
    c.tracks.push_back(
        {"Look/Melt", AnimationClip::Track::Property::Position, {{0.7f, {0, 0.16f, 0}}, {4.2f, {0, -0.22f, 0}}}});
    c.tracks.push_back(
        {"Look/Melt", AnimationClip::Track::Property::Scale, {{0.7f, {1, 1, 1}}, {4.2f, {0.75f, 1, 0.75f}}}});
    return c;
}

AnimationClip pourStream() {
    AnimationClip c;
    c.length = 5;
    c.tracks.push_back(
        {"Stream", AnimationClip::Track::Property::Active, {{0, {0, 0, 0}}, {0.7f, {1, 0, 0}}, {4.2f, {0, 0, 0}}}});
    c.tracks.push_back({"Stream",
                        AnimationClip::Track::Property::Scale,
                        {{0.7f, {1, 0.05f, 1}}, {1.1f, {1, 1, 1}}, {3.8f, {1, 1, 1}}, {4.2f, {0.4f, 1, 0.4f}}}});
    return c;
}

class RoundScene final : public ScenePart {
public:
    RoundScene(World& world, const Config& config) {
        salutColors_ = config.colors("round.fireworkColors", 1);
        salutScale_ = config.number("round.fireworkScale", 0.1f, 5.0f);
        salutDelay_ = config.number("round.fireworkDelay", 0.0f, 5.0f);

        // Molten gold glows but keeps its shading, so it reads as liquid metal.
        gold_ = makeMaterial("MoltenGold", ShaderKind::Metal, {1.0f, 0.68f, 0.18f, 1});
        gold_->emission = {0.55f, 0.2f, 0.02f, 1};
        gold_->smoothness = 0.85f;
        groove_ = makeMaterial("MouldGroove", ShaderKind::Metal, {0.2f, 0.2f, 0.22f, 1});
        groove_->smoothness = 0.3f;
        // The gold that was poured, polished: the forms read apart by their settings.
        ringMetal_ = makeMaterial("RingGold", ShaderKind::Metal, kRingGold);
        ringMetal_->smoothness = 0.9f;
        // A steel mould and a graphite crucible: both read apart from the oak bench.
        clay_ = makeMaterial("Mould", ShaderKind::Metal, {0.56f, 0.56f, 0.6f, 1});
        clay_->smoothness = 0.5f;
        iron_ = makeMaterial("Cup", ShaderKind::Metal, {0.42f, 0.4f, 0.4f, 1});
        iron_->smoothness = 0.62f;
        iron_->emission = {0.06f, 0.02f, 0.0f, 0};  // still warm from the furnace
        velvet_ = makeMaterial("Pillow", ShaderKind::LitMatte, {0.55f, 0.08f, 0.18f, 1});
        velvet_->smoothness = 0.2f;
        trim_ = makeMaterial("PillowTrim", ShaderKind::Metal, {0.95f, 0.75f, 0.3f, 1});
        stand_ = makeMaterial("PillowStand", ShaderKind::LitMatte, {0.27f, 0.15f, 0.1f, 1});
        stand_->smoothness = 0.45f;
        spark_ = makeMaterial("Spark", ShaderKind::Additive, {1, 1, 1, 1});
        sparkCore_ = makeMaterial("SparkCore", ShaderKind::Additive, {1, 1, 0.95f, 1});
        for (int f = 0; f < 3; ++f) {
            finishedRings_[f] = finishedRingMesh(kRingForms[f]);
            if (f == 2) addBeads(*finishedRings_[f], kRingForms[f]);
            settings_[f] = settingMesh(f);
            mouldHalves_[f] = mouldHalfMesh(f);
        }
        cupBody_ = cupMesh();
        melt_ = MeshBuilder::sphere(0.5f, 24, 8);
        MeshBuilder::transform(*melt_, {}, Quat::identity(), {0.54f, 0.04f, 0.54f});
        stream_ = MeshBuilder::cylinder(0.05f, 0.07f, 1.0f, 12, false);
        MeshBuilder::transform(*stream_, {0, -0.5f, 0});  // hangs down from its top
        pillow_ = MeshBuilder::sphere(0.5f, 28, 16);
        MeshBuilder::transform(*pillow_, {}, Quat::identity(), {1.9f, 0.45f, 1.4f});
        // A turned column under the pillow, its capital just inside the cushion,
        // tall enough to run out of the finale's view.
        pedestal_ = MeshBuilder::lathe({{0.001f, -7},
                                        {0.5f, -7},
                                        {0.5f, -0.55f},
                                        {0.58f, -0.45f},
                                        {0.8f, -0.32f},
                                        {0.86f, -0.2f},
                                        {0.82f, -0.06f},
                                        {0.76f, 0},
                                        {0.001f, 0}},
                                       40);
        pedestalRim_ = MeshBuilder::torus(0.85f, 0.035f, 40, 8);
        sparkMesh_ = MeshBuilder::icosphere(0.5f, 1);

        // A spark: its coloured shell, a white-hot core, a glow around it and a
        // trail of embers left behind in the air.
        partPrefab_ = &world.resources().add("Salut_Part", [this](World& w) -> GameObject& {
            GameObject& g = w.createObject("SalutPart");
            g.addComponent<MeshRenderer>(sparkMesh_, spark_);
            GameObject& core = w.createObject("Core", &g.transform());
            core.transform().setLocalScale({0.42f, 0.42f, 0.42f});
            core.addComponent<MeshRenderer>(sparkMesh_, sparkCore_);
            GameObject& glow = w.createObject("Glow", &g.transform());
            SpriteRenderer& halo = glow.addComponent<SpriteRenderer>();
            halo.size = {3.2f, 3.2f};
            halo.additive = true;
            halo.color = {1, 0.85f, 0.6f, 0.28f};
            GameObject& trail = w.createObject("Trail", &g.transform());
            ParticleEmitter& embers = trail.addComponent<ParticleEmitter>(kEmberSeed);
            embers.rate = 45;
            embers.lifetime = 0.5f;
            embers.lifetimeJitter = 0.3f;
            embers.speed = 0.05f;
            embers.startSize = 0.05f;
            embers.endSize = 0;
            embers.startColor = {1, 0.92f, 0.65f, 0.95f};
            embers.endColor = {1, 0.35f, 0.08f, 0};
            embers.gravity = {0, -0.6f, 0};
            embers.blend = ParticleEmitter::Blend::Additive;
            embers.maxParticles = 40;
            g.addComponent<SalutPart>();
            return g;
        });
        // The burst's flashes: twinkles that fly out and fade in the camera's plane.
        cloudPrefab_ = &world.resources().add("Salut_Cloud", [](World& w) -> GameObject& {
            GameObject& g = w.createObject("SalutCloud");
            SpriteRenderer& s = g.addComponent<SpriteRenderer>();
            s.size = {0.55f, 0.55f};
            s.shape = SpriteRenderer::Shape::Star;
            s.additive = true;
            s.color = {1, 1, 1, 0.9f};
            g.addComponent<SalutCloud>();
            return g;
        });
    }

    void build(SceneContext& ctx) override {
        using namespace layout;
        World& w = ctx.world;

        // The cup arrives, turns and pours into the mould.
        GameObject& cup = w.createObject("Cup");
        cup.transform().setPosition(kCupArrival.from);
        cup.transform().setLocalEulerAngles({0, kCupTurnFrom, 0});
        GameObject& pour = w.createObject("Pour", &cup.transform());
        Animator& streamAnim = pour.addComponent<Animator>();
        streamAnim.clip = pourStream();
        GameObject& stream = w.createObject("Stream", &pour.transform());
        stream.transform().setLocalPosition({0, 0.25f, -0.4f});
        stream.addComponent<MeshRenderer>(stream_, gold_);
        stream.setActive(false);
        GameObject& tilt = w.createObject("Tilt", &cup.transform());
        Animator& tiltAnim = tilt.addComponent<Animator>();
        tiltAnim.clip = pourTilt();
        // The cup waits at the edge of the smashing shot: it shows up only as it comes in.
        GameObject& look = w.createObject("Look", &tilt.transform());
        MeshRenderer* pouringLook = nullptr;
        cup.addComponent<ShownOnceMoved>().Shown = look;
        pouringLook = &look.addComponent<MeshRenderer>(cupBody_, iron_);
        GameObject& melt = w.createObject("Melt", &look.transform());
        melt.transform().setLocalPosition({0, 0.16f, 0});
        melt.addComponent<MeshRenderer>(melt_, gold_);
        // The heat over the cup on its way in; the sequence puts it out as the cup arrives.
        GameObject& lava = w.createObject("Lava", &look.transform());
        lava.transform().setLocalPosition({0, 0.25f, 0});
        SpriteRenderer& heat = lava.addComponent<SpriteRenderer>();
        heat.size = {0.9f, 0.9f};
        heat.additive = true;
        heat.color = {1.0f, 0.55f, 0.15f, 0.35f};
        PouringStage& pouring = cup.addComponent<PouringStage>();
        pouring.Cup = cup.transform();
        pouring.CupTilt = tilt.transform();
        pouring.CupAnimators = {streamAnim, tiltAnim};
        pouring.Lava = lava;
        pouring.CupLook = pouringLook;
        if (ctx.round) {
            pouring.Tarelka = ctx.round->prop("Tarelka");
            pouring.Crucible = ctx.round->prop("Tigel");
            pouring.CrucibleGold = ctx.round->prop("TigelLevel");
        }

        // The mould: two halves that swing open around their hinges.
        GameObject& form = w.createObject("Form");
        form.transform().setPosition({kMouldX, kMouldY, kMouldFarZ});
        for (int half = 0; half < 2; ++half) {
            GameObject& h = w.createObject(half ? "Half_2" : "Half_1", &form.transform());
            h.transform().setLocalPosition({half ? 0.02f : -0.02f, 0, 0});
            h.transform().setLocalScale({half ? 1.0f : -1.0f, 1, 1});
            MeshRenderer& r = h.addComponent<MeshRenderer>(mouldHalves_[0], clay_);
            r.setMaterials({clay_, groove_});
            (half ? pouring.FormMeshRenderer2 : pouring.FormMeshRenderer1) = r;
            pouring.FormHalves[half] = h.transform();
        }
        form.setActive(false);
        pouring.Form = form.transform();
        pouring.FormMeshes.assign(mouldHalves_.begin(), mouldHalves_.end());

        // The gold in the groove: empty until the stream runs, then it fills.
        GameObject& fill = w.createObject("MouldFill");
        MouldFill& filling = fill.addComponent<MouldFill>();
        filling.Stream = stream;
        if (Transform* castRing = ctx.round ? ctx.round->prop("CastRing") : nullptr)
            filling.CastRing = castRing->gameObject();
        for (size_t f = 0; f < 3; ++f) {
            const Transform* cast = ctx.round ? ctx.round->prop("CastRing_" + std::to_string(f)) : nullptr;
            const MeshRenderer* castLook = cast ? cast->gameObject().getComponent<MeshRenderer>() : nullptr;
            if (!castLook) continue;
            GameObject& molten = w.createObject("Filling_" + std::to_string(f), &fill.transform());
            molten.transform().setPosition(kCastingInMould);
            molten.transform().setLocalEulerAngles(kCastingInMouldEuler);
            molten.addComponent<MeshRenderer>(castLook->mesh(), gold_);
            filling.Forms.emplace_back(&molten);
        }

        // Steam off the hot cast when the mould opens.
        GameObject& smoke = w.createObject("Smoke");
        smoke.transform().setPosition({0.5f, -0.3f, -4.4f});
        ParticleEmitter& steam = smoke.addComponent<ParticleEmitter>();
        steam.rate = 26;
        steam.lifetime = 1.6f;
        steam.lifetimeJitter = 0.3f;
        steam.speed = 0.7f;
        steam.speedJitter = 0.4f;
        steam.shape = ParticleEmitter::Shape::Cone;
        steam.coneAngle = 20;
        steam.shapeRadius = 0.45f;
        steam.startSize = 0.25f;
        steam.endSize = 0.9f;
        steam.startColor = {0.92f, 0.9f, 0.88f, 0.55f};
        steam.endColor = {0.8f, 0.8f, 0.8f, 0};
        smoke.setActive(false);
        pouring.Smoke = smoke;
        ctx.addStage("pouring", pouring);

        // The finished rings, one per form, each with its seat as child 0.
        GameObject& finalRing = w.createObject("FinalRing");
        // Where the seating leaves it, so that the seats taken out of it stand right.
        finalRing.transform().setPosition(kFinalRingForward.to);
        finalRing.transform().setLocalEulerAngles(kFinalRingTurn.from);
        SettingStage& setting = finalRing.addComponent<SettingStage>();
        setting.FinalRing = finalRing.transform();
        for (int f = 0; f < 3; ++f) {
            GameObject& ring = w.createObject("FinalRing_" + std::to_string(f + 1), &finalRing.transform());
            // The ring hangs upside down, so its top is local -y. It stands so that
            // its seat is where the drag lets the gem go: taken as it looks seated.
            const float bandTop = kRingForms[f].majorRadius + kRingForms[f].minorRadius;
            const float seatAboveBand = kSeatAboveBand[f];
            ring.transform().setLocalPosition(
                {0, kFinalRingForward.to.y + bandTop + seatAboveBand - kGemSeatHeight, 0});
            GameObject& seat = w.createObject("Seat", &ring.transform());
            seat.transform().setLocalPosition({0, -(bandTop + seatAboveBand), 0});
            seat.transform().setLocalEulerAngles({0, -90, 0});
            seat.transform().setLocalScale({0.3f, 0.3f, 0.3f});
            GameObject& band = w.createObject("Band", &ring.transform());
            band.addComponent<MeshRenderer>(finishedRings_[f], ringMetal_);
            BlobShadow& shadow = band.addComponent<BlobShadow>();
            shadow.radius = kRingForms[f].majorRadius + kRingForms[f].minorRadius;
            shadow.restHeight = kRingForms[f].minorRadius;
            GameObject& claws = w.createObject("Setting", &ring.transform());
            claws.transform().setLocalPosition({0, -(kRingForms[f].majorRadius + kRingForms[f].minorRadius), 0});
            claws.transform().setLocalEulerAngles({180, 0, 0});
            claws.addComponent<MeshRenderer>(settings_[f], ringMetal_);
            ring.setActive(false);
            setting.Rings.emplace_back(&ring.transform());
            setting.Seats.emplace_back(&seat.transform());
        }
        finalRing.setActive(false);
        ctx.addStage("setting", setting);

        // The pillow rises into the finale, upside down like the ring it carries.
        GameObject& pillow = w.createObject("Pillow");
        pillow.transform().setPosition(kPillowRise.from);
        pillow.transform().setLocalEulerAngles({-180, kPillowSpinFrom, 0});
        // The pillow hangs upside down too: local -y is up. Raised so the ring lies on it.
        GameObject& cushion = w.createObject("Cushion", &pillow.transform());
        cushion.transform().setLocalPosition({0, -0.3f, 0});
        cushion.addComponent<MeshRenderer>(pillow_, velvet_).receiveShadows = true;
        GameObject& tassel = w.createObject("Trim", &pillow.transform());
        tassel.transform().setLocalPosition({0, -0.25f, 0});
        tassel.transform().setLocalScale({1.75f, 0.1f, 1.3f});
        tassel.addComponent<MeshRenderer>(MeshBuilder::torus(0.5f, 0.04f, 40, 8), trim_);
        // The pillow stands on its column instead of floating over the curtain.
        GameObject& pedestal = w.createObject("Pedestal", &pillow.transform());
        pedestal.transform().setLocalPosition({0, -0.1f, 0});
        pedestal.transform().setLocalEulerAngles({180, 0, 0});  // upright again
        pedestal.addComponent<MeshRenderer>(pedestal_, stand_);
        GameObject& rim = w.createObject("PedestalRim", &pedestal.transform());
        rim.transform().setLocalPosition({0, -0.2f, 0});
        rim.addComponent<MeshRenderer>(pedestalRim_, trim_);
        // A warm pool of light behind the ring that picks it out of the curtain.
        GameObject& glow = w.createObject("RingGlow", &pillow.transform());
        glow.transform().setLocalPosition({0, -0.7f, 0.9f});  // above and behind, the pillow being upside down
        SpriteRenderer& halo = glow.addComponent<SpriteRenderer>();
        halo.size = {3.4f, 3.4f};
        halo.additive = true;
        halo.color = {1, 0.78f, 0.45f, 0.28f};
        pillow.setActive(false);

        // The fireworks launcher above the pillow; its first child is the flash.
        GameObject& salut = w.createObject("Salut");
        salut.transform().setPosition({0.21f, 1.95f, -8.0f});
        Salut& s = salut.addComponent<Salut>();
        s.main_scale = salutScale_;
        s.colors = salutColors_;
        s.delay = salutDelay_;
        s.PartPrefab = partPrefab_;
        s.CloudPrefab = cloudPrefab_;
        if (ctx.camera) s.cam = ctx.camera->gameObject();
        GameObject& flash = w.createObject("Flash", &salut.transform());
        SpriteRenderer& fs = flash.addComponent<SpriteRenderer>();
        fs.size = {1.6f * salutScale_, 1.6f * salutScale_};
        fs.additive = true;
        fs.color = {1, 0.92f, 0.7f, 0.9f};
        salut.setActive(false);
        Finale& finale = salut.addComponent<Finale>();
        finale.FinalRing = finalRing.transform();
        finale.Pillow = pillow.transform();
        finale.Salut = salut;
        ctx.finale = &finale;
    }

private:
    std::vector<Color> salutColors_;
    float salutScale_ = 1;
    float salutDelay_ = 0;
    MaterialPtr gold_, clay_, groove_, iron_, velvet_, trim_, stand_, spark_, sparkCore_;
    MaterialPtr ringMetal_;
    std::array<MeshPtr, 3> finishedRings_, mouldHalves_, settings_;
    MeshPtr cupBody_, melt_, stream_, pillow_, pedestal_, pedestalRim_, sparkMesh_;
    const Template* partPrefab_ = nullptr;
    const Template* cloudPrefab_ = nullptr;
};

}  // namespace

std::unique_ptr<ScenePart> makeRoundScene(World& world, const Config& config, const GameClips&) {
    return std::make_unique<RoundScene>(world, config);
}

}  // namespace rs
