// Stages 3 and 4 and the gem: the turning holder with its rock shells, the
// pick, the chips; the gem holder with its forms, dirt and drag; the brush.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/RoundContext.h"
#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/math/Quat.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "scene/ScenePart.h"
#include "scene/designer/Config.h"
#include "scene/meshes/Stage34Meshes.h"
#include "scene/props/GemFormSelect.h"
#include "scene/sounds/Clips.h"
#include "stage3/FreeingStage.h"
#include "stage3/Level_3.h"
#include "stage3/Pencil.h"
#include "stage3/RockPart.h"
#include "stage4/Level_4.h"
#include "stage4/Polishing.h"
#include "stage4/PolishingStage.h"
#include "stage4/RubyDrag.h"

namespace rs {
namespace {

using namespace stage34mesh;

// The pick aims here and the gem sits here, inside its shell.
constexpr Vec3 kGemCentre{0.12f, 1.04f, -7.689f};
// Pieces on this layer pass through one another (stage 3 switches 8-8 off)
// but still meet the pick's trigger and the gem on layer 0.
constexpr int kRockLayer = 8;
// Forms are picked by index: cradle f, gems_[f] and child f of the gem holder belong together.
constexpr int kForms = 3;
// One index runs through the gem, rock and dirt materials, the shells and the polishing layers.
// Raising it takes more than this line, because makeLooks writes out the two gem names and the two
// sets of lumps by hand.
constexpr int kMaterials = 2;
constexpr int kLumpVariants = 6;

// The stage's numbers after checking. readNumbers overwrites every field, so the defaults here do
// not reach the scene. Lengths come in two kinds: the girdle is in the gem holder's own units,
// while the dirt's size and lift are in world units and get divided by holderScale where they are
// used.
struct Numbers {
    bool mechanicType = false;
    float controllerDepth = -0.18f;
    float girdle = 0.5f, holderScale = 0.26f;
    std::vector<Color> gemColors;
    Vec3 form2Tilt;
    float form2Scale = 1;
    float shellRadius = 0.2f, lumpScale = 0.66f, neighbourReach = 1;
    std::vector<int> fragments;
    std::vector<Color> rockColors;
    int chipTemplates = 3;
    float chipSize = 0.016f;
    Vec3 pickOffset;
    // The tip's depth and radius and the pick's length are in the pick's own units, which
    // pickScale shrinks in the world: a depth of 0.1 at scale 0.5 is 0.05.
    float tipDepth = 0.1f, tipRadius = 0.03f, pickLength = 0.4f, pickScale = 1;
    std::vector<int> dirtCounts;
    float dirtSize = 0.02f, dirtLift = 0.003f, dirtReach = -0.35f;
    std::vector<Color> dirtColors;
    Vec3 brushRest;
    float headRadius = 0.045f, brushTrigger = 0.05f, handleLength = 0.17f;
    Color dustColor;
};

// The pick's distance from the gem beyond which its pokes no longer reach the shell.
constexpr float kFarthestPick = 0.63f;

// Reads the values one by one against their own ranges, then checks the one rule that ties two of
// them together, the pick's distance. The lists with an entry per material must have kMaterials
// entries, as makeLooks and buildGem index them without a further check.
Numbers readNumbers(const Config& c) {
    Numbers n;
    n.mechanicType = c.boolean("stage34.mechanicType");
    n.controllerDepth = c.number("stage34.controllerDepth", -0.36f, 0.36f);
    n.girdle = c.number("stage34.gem.girdleRadius", 0.1f, 1.0f);
    n.holderScale = c.number("stage34.gem.holderScale", 0.05f, 0.45f);
    n.gemColors = c.colors("stage34.gem.colors", kMaterials);
    n.form2Tilt = c.vec3("stage34.gem.form2Tilt", -180.0f, 180.0f);
    n.form2Scale = c.number("stage34.gem.form2Scale", 0.5f, 2.0f);
    n.shellRadius = c.number("stage34.shell.radius", 0.15f, 0.5f);
    n.fragments = c.integers("stage34.shell.fragments", kMaterials, 12, 50);
    n.lumpScale = c.number("stage34.shell.lumpScale", 0.3f, 1.5f);
    n.neighbourReach = c.number("stage34.shell.neighbourReach", 0.5f, 2.0f);
    n.rockColors = c.colors("stage34.shell.colors", kMaterials);
    n.chipTemplates = c.integer("stage34.chips.templates", 1, 8);
    n.chipSize = c.number("stage34.chips.size", 0.004f, 0.08f);
    n.pickOffset = c.vec3("stage34.pick.offset", -1.0f, 1.0f);
    n.tipDepth = c.number("stage34.pick.tipDepth", 0.0f, 0.4f);
    n.tipRadius = c.number("stage34.pick.tipRadius", 0.005f, 0.1f);
    n.pickLength = c.number("stage34.pick.length", 0.1f, 1.0f);
    n.pickScale = c.number("stage34.pick.scale", 0.15f, 0.8f);
    // Farther out, the pokes fall short of the shell.
    if (const float reach = n.pickOffset.length() * n.pickScale; reach > kFarthestPick) {
        // An offset of length 0.9 at scale 0.8 puts the pick at 0.72 and is refused; length 1.5 at
        // scale 0.4 gives 0.6 and passes. Neither number is wrong alone, so the message names
        // both. snprintf cuts the text at the buffer's end if it ever grows too long.
        char why[160];
        std::snprintf(why, sizeof why,
                      "puts the pick %.3g from the gem at scale %g; at most %g reaches the shell (offset length "
                      "times scale)",
                      static_cast<double>(reach), static_cast<double>(n.pickScale), static_cast<double>(kFarthestPick));
        c.fail("stage34.pick.offset", why);
    }
    n.dirtCounts = c.integers("stage34.dirt.counts", kMaterials, 1, 200);
    n.dirtSize = c.number("stage34.dirt.size", 0.005f, 0.06f);
    n.dirtLift = c.number("stage34.dirt.lift", 0.0f, 0.02f);
    n.dirtReach = c.number("stage34.dirt.lowestFacing", -1.0f, 1.0f);
    n.dirtColors = c.colors("stage34.dirt.colors", kMaterials);
    n.brushRest = c.vec3("stage34.brush.rest", -20.0f, 20.0f);
    n.headRadius = c.number("stage34.brush.headRadius", 0.01f, 0.15f);
    n.brushTrigger = c.number("stage34.brush.triggerRadius", 0.01f, 0.2f);
    n.handleLength = c.number("stage34.brush.handleLength", 0.05f, 0.5f);
    n.dustColor = c.color("stage34.brush.dustColor");
    return n;
}

// Turns a piece's forward axis along the surface normal, which must have length 1. Within about 18
// degrees of straight up or down (|y| above 0.95) the world's up is nearly parallel to the normal
// and would leave the roll undefined, so x serves as the hint there: a normal of {0, 1, 0} uses
// {1, 0, 0}.
Quat facing(Vec3 normal) {
    const Vec3 up = std::abs(normal.y) > 0.95f ? Vec3{1, 0, 0} : Vec3::up();
    return Quat::lookRotation(normal, up);
}

// Works in two steps: the constructor makes the materials, meshes and chip templates, and build
// puts the objects together from them. Objects share those meshes instead of making their own, so
// dozens of shell and dirt pieces cost only a handful of models.
class Stage34Scene final : public ScenePart {
public:
    // The numbers are read in the initialiser list, before the body runs, because both calls in it
    // depend on them.
    Stage34Scene(World& world, const Config& config, const GameClips& clips) : n_(readNumbers(config)), clips_(clips) {
        makeLooks();
        // Must follow makeLooks: the chips copy the first gem material, which is still null before
        // it.
        registerChips(world);
    }

    // Builds the props of both stages first and their controllers after them, since the
    // controllers are handed references to the finished props. Scene groups and controllers are
    // left switched off; FreeingStage and PolishingStage each get the pair that belongs to them.
    void build(SceneContext& ctx) override {
        World& w = ctx.world;
        GameObject& level3Scene = w.createObject("Level_3_Scene");
        Transform& myObject = buildHolder(w, level3Scene.transform());
        Transform& pencil = buildPick(w, level3Scene.transform());
        level3Scene.setActive(false);

        // A root of its own, so that with the stage skipped it is still switched
        // on (and registers) while its props stay hidden.
        GameObject& level3Obj = w.createObject("Level_3");
        level3Obj.transform().setLocalPosition({0, 0, n_.controllerDepth});
        Level_3& level3 = level3Obj.addComponent<Level_3>();
        level3.mechanicType = n_.mechanicType;
        // The controller starts with material 0; the full list goes to the round context further
        // down.
        level3.GemMaterial = gemMaterials_[0];
        // Pointers to templates that the world's resources own; the controller gets a copy of the
        // list, not of the templates.
        level3.RockPrefabs = chipTemplates_;
        level3.MyObject = myObject;
        level3.Pencil = pencil;
        level3Obj.setActive(false);

        // A root of its own, outside both scene groups, so the gem stays when either group is
        // hidden. That lets it pass from the freeing to the polishing and on to the round as the
        // prop "Gem".
        Transform& gem = buildGem(w, ctx.camera);

        GameObject& level4Scene = w.createObject("Level_4_Scene");
        Brush brush = buildBrush(w, level4Scene.transform());
        GameObject& soundObj = w.createObject("PolishSound", &level4Scene.transform());
        AudioSource& sound = soundObj.addComponent<AudioSource>();
        sound.clip = clips_.polishLoop;
        sound.loop = true;
        sound.playOnStart = true;
        // The loop starts with its group but silent; from then on only the volume has to change
        // for it to be heard.
        sound.setVolume(0);
        level4Scene.setActive(false);

        GameObject& level4Obj = w.createObject("Level_4");
        Level_4& level4 = level4Obj.addComponent<Level_4>();
        level4.PolishSound = sound;
        // The brush's root and its dust emitter go to the controller separately, so it need not
        // search the brush's children for the emitter.
        level4.particles = brush.dust;
        level4.cam = ctx.camera;
        level4.Brush = brush.root;
        level4Obj.setActive(false);

        // The stage component sits on the controller's own object, not in the scene group, so
        // hiding the group does not switch it off.
        FreeingStage& freeing = level3Obj.addComponent<FreeingStage>();
        freeing.controller = level3;
        freeing.group = level3Scene;
        ctx.addStage("freeing", freeing);
        PolishingStage& polishing = level4Obj.addComponent<PolishingStage>();
        polishing.controller = level4;
        polishing.group = level4Scene;
        ctx.addStage("polishing", polishing);
        // Without a round context both stages are still built and added; only the hand-over of the
        // gem and the materials is left out. The two lists keep the material index as their order.
        if (RoundContext* round = ctx.round) {
            round->addProp("Gem", gem);
            round->GemMaterials = {gemMaterials_.begin(), gemMaterials_.end()};
            round->PolishMaterials = {dirtMaterials_.begin(), dirtMaterials_.end()};
        }
    }

private:
    // Plain pointers to parts of an object the world owns; they hold nothing alive.
    struct Brush {
        Transform* root;
        ParticleEmitter* dust;
    };

    // Makes the looks once, in an order that matters: shell points first, then their spacing, then
    // the lumps sized from it. Gem cuts and crumbs are in the holder's units because they hang
    // under its scale; cradles, pebbles and shell lumps are in world units because MyObject is not
    // scaled.
    void makeLooks() {
        for (int m = 0; m < kMaterials; ++m) {
            const size_t i = static_cast<size_t>(m);
            gemMaterials_[i] = makeMaterial(m == 0 ? "Ruby" : "Emerald", ShaderKind::Gem, n_.gemColors[i]);
            gemMaterials_[i]->smoothness = 0.92f;
            rockMaterials_[i] = makeMaterial("ShellRock " + std::to_string(m), ShaderKind::LitMatte, n_.rockColors[i]);
            rockMaterials_[i]->smoothness = 0.12f;
            dirtMaterials_[i] = makeMaterial("Dirt " + std::to_string(m), ShaderKind::LitMatte, n_.dirtColors[i]);
            dirtMaterials_[i]->smoothness = 0.05f;
        }
        crustMaterial_ = makeMaterial("GemCrust", ShaderKind::LitMatte, {0.42f, 0.38f, 0.35f, 1});
        hazeMaterial_ = makeMaterial("GemHaze", ShaderKind::Transparent, {0.85f, 0.82f, 0.78f, 0.32f});
        cradleMaterial_ = makeMaterial("Cradle", ShaderKind::LitMatte, {0.3f, 0.26f, 0.23f, 1});
        steel_ = makeMaterial("PickSteel", ShaderKind::Metal, {0.78f, 0.8f, 0.84f, 1});
        steel_->smoothness = 0.7f;
        pencilWood_ = makeMaterial("PencilPaint", ShaderKind::LitMatte, {0.95f, 0.72f, 0.12f, 1});
        graphite_ = makeMaterial("Graphite", ShaderKind::Metal, {0.22f, 0.22f, 0.24f, 1});
        gripWood_ = makeMaterial("PickGrip", ShaderKind::LitMatte, {0.62f, 0.36f, 0.18f, 1});
        brushBody_ = makeMaterial("BrushBody", ShaderKind::LitMatte, {0.12f, 0.35f, 0.78f, 1});
        brushPad_ = makeMaterial("BrushPad", ShaderKind::LitMatte, {0.96f, 0.95f, 0.9f, 1});
        brushMark_ = makeMaterial("BrushMark", ShaderKind::LitMatte, {0.9f, 0.2f, 0.2f, 1});

        // Built at full girdle radius; the holder's scale brings it down, for example from 0.5 to
        // 0.5 * 0.26 = 0.13 in the world.
        for (int f = 0; f < kForms; ++f) gems_[static_cast<size_t>(f)] = gem(f, n_.girdle);
        // The shell: lumps sized to the spacing of the pieces so the shell closes.
        for (int m = 0; m < kMaterials; ++m) {
            shellPoints_[static_cast<size_t>(m)] = spherePoints(n_.fragments[static_cast<size_t>(m)], n_.shellRadius);
            // Both the lump size and the reach of the pieces' colliders are multiples of this
            // spacing, so they follow when the designer changes the fragment count or the shell's
            // radius.
            spacing_[static_cast<size_t>(m)] = meanNearest(shellPoints_[static_cast<size_t>(m)]);
        }
        for (int i = 0; i < kLumpVariants; ++i) {
            // The numbers run from 11 to 16 for the first material and from 41 to 46 for the
            // second, so no two lumps are made from the same one.
            lumps_[0][static_cast<size_t>(i)] = rockLump(11u + static_cast<uint32_t>(i), n_.lumpScale * spacing_[0]);
            lumps_[1][static_cast<size_t>(i)] = rockLump(41u + static_cast<uint32_t>(i), n_.lumpScale * spacing_[1]);
        }
        for (int i = 0; i < 4; ++i) {
            // Divided by the scale the holder will apply: 0.02 / 0.26 is about 0.077, which comes
            // out as 0.02 again in the world.
            crumbs_[static_cast<size_t>(i)] = dirtCrumb(90u + static_cast<uint32_t>(i), n_.dirtSize / n_.holderScale);
            pebbles_[static_cast<size_t>(i)] = rockLump(130u + static_cast<uint32_t>(i), 0.018f);
        }
        // The cradle hangs under the unscaled MyObject, so the gem's world radius is worked out
        // here, plus 2 percent so the cup clears it: 0.5 * 0.26 * 1.02 = 0.1326.
        cradle_ = cradle(n_.girdle * n_.holderScale * 1.02f, 0.08f);
        steelPick_ = steelPick(n_.pickLength);
        pencilTool_ = pencilTool(n_.pickLength);
        handle_ = brushHandle(n_.handleLength);
        head_ = brushHead(n_.headRadius);
    }

    // Adds "Chip 1", "Chip 2" and so on to the world's resources and remembers their addresses in
    // the same order for Level_3. Mesh and size are fixed at registration, so spawning a chip only
    // assembles an object.
    void registerChips(World& world) {
        for (int i = 0; i < n_.chipTemplates; ++i) {
            auto mesh = shard(300u + static_cast<uint32_t>(i), n_.chipSize);
            // Copied into locals so that the factory captures these and not this; a chip can then
            // be spawned without the scene object.
            MaterialPtr look = gemMaterials_[0];
            const float radius = n_.chipSize;
            const Template& t =
                world.resources().add("Chip " + std::to_string(i + 1), [mesh, look, radius](World& w) -> GameObject& {
                    GameObject& chip = w.createObject("Chip");
                    chip.setLayer(kRockLayer);
                    chip.addComponent<MeshRenderer>(mesh, look);
                    // A ball as large as the chip's size number stands in for the shard's own
                    // outline.
                    chip.addComponent<SphereCollider>().setRadius(radius);
                    chip.addComponent<RigidBody>();  // the engine's mass: the push reads as a pop, not a shot
                    return chip;
                });
            chipTemplates_.push_back(&t);
        }
    }

    // MyObject: 0 the gem forms' stone cradles, 1 pebbles, 2 falling grit,
    // 3 and 4 the two shells.
    Transform& buildHolder(World& w, Transform& group) {
        GameObject& holder = w.createObject("MyObject", &group);
        holder.transform().setPosition(kGemCentre);

        GameObject& forms = w.createObject("Gems", &holder.transform());
        // One cradle for each gem form, switched off here, so that the one matching the round's
        // form can be shown alone.
        for (int f = 0; f < kForms; ++f) {
            GameObject& c = w.createObject("Cradle " + std::to_string(f), &forms.transform());
            // The gem's pavilion rests in it; the oval one needs a longer cup.
            c.transform().setLocalPosition({0, -0.01f, 0});
            if (f == 2) c.transform().setLocalScale({1.3f, 1, 0.85f});
            if (f == 1) c.transform().setLocalEulerAngles({0, 22.5f, 0});
            c.addComponent<MeshRenderer>(cradle_, cradleMaterial_);
            c.setActive(false);
        }

        GameObject& pebbles = w.createObject("Pebbles", &holder.transform());
        // Just outside the cradle: 1.05 times the gem's world radius against the cradle's 1.02, or
        // 0.1365 against 0.1326 with the default numbers.
        const float rim = n_.girdle * n_.holderScale * 1.05f;
        for (int i = 0; i < 7; ++i) {
            // Seven steps of 51 degrees nearly close the circle: the last pebble stands at 306
            // degrees, 54 short of the first.
            const float a = static_cast<float>(i) * 51.0f * kDeg2Rad;
            GameObject& p = w.createObject("Pebble", &pebbles.transform());
            p.transform().setLocalPosition({std::cos(a) * rim, -0.004f, std::sin(a) * rim});
            // A different tilt for each pebble hides that the seven share four meshes.
            p.transform().setLocalEulerAngles({static_cast<float>(i) * 37.0f, static_cast<float>(i) * 71.0f, 0});
            p.addComponent<MeshRenderer>(pebbles_[static_cast<size_t>(i % 4)], cradleMaterial_);
        }

        GameObject& grit = w.createObject("Grit", &holder.transform());
        grit.transform().setLocalPosition({0, -0.12f, 0});
        ParticleEmitter& g = grit.addComponent<ParticleEmitter>();
        g.rate = 5;
        g.lifetime = 1.2f;
        g.speed = 0.05f;
        g.shape = ParticleEmitter::Shape::Sphere;
        g.shapeRadius = 0.12f;
        g.gravity = {0, -0.8f, 0};
        g.startSize = 0.008f;
        g.endSize = 0.006f;
        g.startColor = {0.55f, 0.5f, 0.45f, 0.9f};
        g.endColor = {0.5f, 0.45f, 0.4f, 0};
        // At 5 a second and 1.2 s of life about 6 grains are in the air, well under this limit.
        g.maxParticles = 16;

        for (int m = 0; m < kMaterials; ++m) {
            const size_t mi = static_cast<size_t>(m);
            GameObject& shell = w.createObject("Shell " + std::to_string(m), &holder.transform());
            // With a reach of 1 a piece's ball extends to the centre of a neighbour at the mean
            // spacing, so neighbouring balls overlap on purpose. That works only because pieces on
            // kRockLayer pass through one another.
            const float radius = n_.neighbourReach * spacing_[mi];
            int k = 0;
            for (const Vec3& p : shellPoints_[mi]) {
                GameObject& f = w.createObject("RockPart", &shell.transform());
                f.setTag("rock");
                f.setLayer(kRockLayer);
                f.transform().setLocalPosition(p);
                // The piece first spins about its own forward axis, then turns to face outwards.
                // Steps of 47 degrees do not repeat within 360 pieces, so the few lump meshes look
                // different even where the same one comes round again.
                f.transform().setLocalRotation(facing(p.normalized()) *
                                               Quat::euler(0, 0, static_cast<float>(k) * 47.0f));
                f.addComponent<MeshRenderer>(lumps_[mi][static_cast<size_t>(k % kLumpVariants)], rockMaterials_[mi]);
                f.addComponent<SphereCollider>().setRadius(radius);
                f.addComponent<RockPart>();
                ++k;
            }
            // Both shells are built and hidden; shell m is child 3 + m of the holder, which ties
            // the child order to the material index.
            shell.setActive(false);
        }
        return holder.transform();
    }

    // Pivot at the gem; the pick's body, striking part (look 1), tip, look 2.
    Transform& buildPick(World& w, Transform& group) {
        // Placed at the gem, so that turning the pivot swings the pick around the gem at a
        // constant distance.
        GameObject& pivot = w.createObject("PencilPivot", &group);
        pivot.transform().setPosition(kGemCentre);
        // The poke's travel is fixed in the pick's own units: its scale sets
        // how far, in the world, the pick jabs.
        pivot.transform().setLocalScale({n_.pickScale, n_.pickScale, n_.pickScale});
        GameObject& body = w.createObject("Pencil", &pivot.transform());
        // In the pivot's units: the world distance is this length times pickScale, the product
        // readNumbers limits.
        body.transform().setLocalPosition(n_.pickOffset);
        // Has to come after the pivot and the offset are set, because the aim is taken from where
        // the pick then stands.
        body.transform().lookAt(kGemCentre, Vec3::up());

        GameObject& striker = w.createObject("Striker", &body.transform());
        // Set back along the pick's axis. The tip hangs under the striker, so with a tipDepth of
        // 0.1 it lies at -0.08 in the body's space, and it moves along whenever the striker jabs.
        striker.transform().setLocalPosition({0, 0, -0.18f});
        MeshRenderer& look1 = striker.addComponent<MeshRenderer>(steelPick_, steel_);
        look1.setMaterials({steel_, gripWood_});
        // Exactly one of the two looks is drawn: the steel pick when mechanicType is false, the
        // pencil when it is true. The tip and its trigger are the same for both.
        look1.setEnabled(!n_.mechanicType);

        GameObject& tip = w.createObject("Tip", &striker.transform());
        tip.transform().setLocalPosition({0, 0, n_.tipDepth});
        auto& trigger = tip.addComponent<SphereCollider>();
        trigger.setRadius(n_.tipRadius);
        trigger.setTrigger(true);
        // Moved by its transform; a body of its own so its trigger meets the shell's still pieces.
        tip.addComponent<RigidBody>().setKinematic(true);
        tip.addComponent<Pencil>();

        GameObject& look2 = w.createObject("Look2", &striker.transform());
        MeshRenderer& look2r = look2.addComponent<MeshRenderer>(pencilTool_, graphite_);
        look2r.setMaterials({graphite_, pencilWood_});
        look2r.setEnabled(n_.mechanicType);
        // Returns the body, not the pivot; the pivot is reached as its parent.
        return body.transform();
    }

    // The gem holder: one child per form, each with its crust (child 0 with
    // its haze) and one polishing layer per material holding the dirt.
    Transform& buildGem(World& w, Camera* camera) {
        // Everything under this holder is built in the cut's own units and shrunk by holderScale.
        // World-sized numbers, such as the dirt's size and lift, must therefore be divided by that
        // scale first.
        GameObject& holder = w.createObject("Gem");
        holder.transform().setPosition(kGemCentre);
        // Upside down like the ring it goes into; the gem cuts are modelled crown down.
        holder.transform().setLocalEulerAngles({-180, 90, 0});
        holder.transform().setLocalScale({n_.holderScale, n_.holderScale, n_.holderScale});
        for (int f = 0; f < kForms; ++f) {
            const GemShape& shape = gems_[static_cast<size_t>(f)];
            GameObject& form = w.createObject("Gem " + std::to_string(f + 1), &holder.transform());
            form.setTag("gem");
            if (f == 2) {
                // Shown a little tilted and larger while polished; the seating squares it up.
                form.transform().setLocalEulerAngles(n_.form2Tilt);
                form.transform().setLocalScale({n_.form2Scale, n_.form2Scale, n_.form2Scale});
            }
            // The look is drawn and the separate collider mesh is used for touch. Crumbs and dirt
            // are scattered on the collider, so they lie where the brush meets the gem.
            form.addComponent<MeshRenderer>(shape.look, gemMaterials_[0]);
            BlobShadow& shadow = form.addComponent<BlobShadow>();
            shadow.radius = n_.girdle;
            shadow.restHeight = n_.girdle * 0.5f;
            form.addComponent<MeshCollider>().setSharedMesh(shape.collider);

            GameObject& crust = w.createObject("Crust", &form.transform());
            // The first child of the form, made before the polishing layers, which puts layer m at
            // child 1 + m. The crumbs have no colliders, so they are there only to be seen.
            for (const SurfacePoint& p :
                 surfacePoints(*shape.collider, 9, 500u + static_cast<uint32_t>(f), 0.3f * n_.girdle)) {
                GameObject& bit = w.createObject("Crumb", &crust.transform());
                bit.transform().setLocalPosition(p.position);
                bit.transform().setLocalRotation(facing(p.normal));
                bit.transform().setLocalScale({1.6f, 1.6f, 1.6f});
                bit.addComponent<MeshRenderer>(crumbs_[0], crustMaterial_);
            }
            GameObject& haze = w.createObject("Haze", &crust.transform());
            // Three percent larger than the gem, so the haze lies over the facets; at equal size
            // the two surfaces would fall together and flicker.
            haze.transform().setLocalScale({1.03f, 1.03f, 1.03f});
            haze.addComponent<MeshRenderer>(shape.look, hazeMaterial_);

            for (int m = 0; m < kMaterials; ++m) {
                const size_t mi = static_cast<size_t>(m);
                GameObject& layer = w.createObject("Polish " + std::to_string(m), &form.transform());
                GameObject& dirt = w.createObject("Dirt", &layer.transform());
                // Serves as the collider's radius and, times 1.6, as an argument for scattering
                // the points. The number 700 + 10 * f + m differs for each pair of form and
                // material, from 700 to 721, so the layers do not repeat one pattern.
                const float size = n_.dirtSize / n_.holderScale;
                // Only where the brush can reach from the camera's side: the
                // holder stands upside down, so the world's up is the cut's -y.
                const auto points =
                    surfacePoints(*shape.collider, n_.dirtCounts[mi], 700u + static_cast<uint32_t>(10 * f + m),
                                  1.6f * size, {0, -1, 0}, n_.dirtReach);
                // Counts the pieces to vary both their turn and their mesh.
                int k = 0;
                for (const SurfacePoint& p : points) {
                    GameObject& piece = w.createObject("Dirt Piece", &dirt.transform());
                    // Sets the dirt apart by tag from the gem it lies on, whose form is tagged
                    // "gem".
                    piece.setTag("sphere");
                    // Raised along the normal so the crumb does not sink into the facet: 0.003 in
                    // the world is about 0.0115 in the cut's units at scale 0.26.
                    piece.transform().setLocalPosition(p.position + p.normal * (n_.dirtLift / n_.holderScale));
                    // The same trick as on the shell, in steps of 53 degrees: with at most 200
                    // pieces to a layer, no two get the same turn.
                    piece.transform().setLocalRotation(facing(p.normal) *
                                                       Quat::euler(0, 0, static_cast<float>(k) * 53.0f));
                    piece.addComponent<MeshRenderer>(crumbs_[static_cast<size_t>(k % 4)], dirtMaterials_[mi]);
                    piece.addComponent<SphereCollider>().setRadius(size);
                    ++k;
                }
                // Hidden until a material is chosen; showing both layers would put two sets of
                // dirt on one gem.
                layer.setActive(false);
            }
        }
        RubyDrag& drag = holder.addComponent<RubyDrag>();
        drag.cam = camera;
        // Off from the start, so the gem cannot be dragged until something enables it.
        drag.setEnabled(false);
        holder.addComponent<GemFormSelect>();
        return holder.transform();
    }

    // Brush: 0 the body (0 handle, 1 spinning head with the trigger, 2 dust).
    Brush buildBrush(World& w, Transform& group) {
        // Placed first and aimed second, since lookAt works from the current position. The body is
        // a child of its own, so it can move against the root without losing the root's aim.
        GameObject& brush = w.createObject("Brush", &group);
        brush.transform().setPosition(n_.brushRest);
        brush.transform().lookAt(kGemCentre, Vec3::up());
        GameObject& body = w.createObject("BrushBody", &brush.transform());
        GameObject& handle = w.createObject("Handle", &body.transform());
        handle.addComponent<MeshRenderer>(handle_, brushBody_);

        GameObject& head = w.createObject("Head", &body.transform());
        // The second call replaces the single material with the list of two: the pad first, then
        // the mark.
        head.addComponent<MeshRenderer>(head_, brushPad_).setMaterials({brushPad_, brushMark_});
        auto& trigger = head.addComponent<SphereCollider>();
        trigger.setCenter({0, 0, -0.01f});
        trigger.setRadius(n_.brushTrigger);
        trigger.setTrigger(true);
        // The dirt pieces have colliders but no bodies, so the head needs one for its trigger to
        // meet them; kinematic, it follows its transform and does not fall.
        head.addComponent<RigidBody>().setKinematic(true);
        head.addComponent<Polishing>();

        GameObject& dustObj = w.createObject("Dust", &body.transform());
        dustObj.transform().setLocalPosition({0, 0, -0.01f});
        // The cone opens around +y: turn it to spray back out of the surface.
        dustObj.transform().setLocalRotation(Quat::fromToRotation(Vec3::up(), {0, 0, -1}));
        ParticleEmitter& dust = dustObj.addComponent<ParticleEmitter>();
        // Gives off nothing by itself; the controller holds this emitter and has to raise the
        // rate.
        dust.rate = 0;
        dust.lifetime = 0.45f;
        dust.lifetimeJitter = 0.3f;
        dust.speed = 0.45f;
        dust.speedJitter = 0.5f;
        dust.shape = ParticleEmitter::Shape::Cone;
        dust.coneAngle = 70;
        // As wide as the head, so the dust rises from the whole pad and follows the designer's
        // head size.
        dust.shapeRadius = n_.headRadius;
        dust.gravity = {0, -1.2f, 0};
        dust.startSize = 0.014f;
        dust.endSize = 0.004f;
        dust.startColor = n_.dustColor;
        // The same colour with alpha 0, so the dust fades without changing its hue.
        dust.endColor = {n_.dustColor.r, n_.dustColor.g, n_.dustColor.b, 0};
        // A grain lives at most 0.45 * 1.3 = 0.585 s, so this leaves room for rates up to about
        // 547 a second.
        dust.maxParticles = 320;
        return {&brush.transform(), &dust};
    }

    // Kept for the scene's whole life, because build still needs the numbers after the constructor
    // has used them.
    Numbers n_;
    GameClips clips_;
    std::array<MaterialPtr, kMaterials> gemMaterials_, rockMaterials_, dirtMaterials_;
    MaterialPtr crustMaterial_, hazeMaterial_, cradleMaterial_, steel_, pencilWood_, graphite_, gripWood_, brushBody_,
        brushPad_, brushMark_;
    std::array<GemShape, kForms> gems_;
    // Indexed by material, like spacing_ and the first index of lumps_; the second index of lumps_
    // is the variant.
    std::array<std::vector<Vec3>, kMaterials> shellPoints_;
    std::array<float, kMaterials> spacing_{};
    std::array<std::array<MeshPtr, kLumpVariants>, kMaterials> lumps_;
    std::array<MeshPtr, 4> crumbs_, pebbles_;
    MeshPtr cradle_, steelPick_, pencilTool_, handle_, head_;
    // Not owned: the templates belong to the world's resources, which must outlive this list.
    std::vector<const Template*> chipTemplates_;
};

}  // namespace

// The construction already reads the numbers and registers the chips in the world, so a bad number
// shows up here, before build has created a single object.
std::unique_ptr<ScenePart> makeStage34Scene(World& world, const Config& config, const GameClips& clips) {
    return std::make_unique<Stage34Scene>(world, config, clips);
}

}  // namespace rs
