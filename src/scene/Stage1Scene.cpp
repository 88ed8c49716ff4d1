// Rock smashing: the work surface, the hammer, the aim marker, the crucible,
// the plate and the stage controller.
#include <memory>

#include "core/RoundContext.h"
#include "core/RoundLayout.h"
#include "platform/physics/Collider.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "scene/ScenePart.h"
#include "scene/Stage1Assets.h"
#include "scene/designer/Config.h"
#include "scene/props/AimMarker.h"
#include "stage1/Level_1.h"
#include "stage1/SmashingStage.h"

namespace rs {
namespace {

// The table and the work surface meet every layer, new pieces included.
constexpr int kTableLayer = 9;

GameObject& prop(World& w, const char* name, Transform* parent, std::shared_ptr<Mesh> mesh, MaterialPtr mat,
                 Vec3 position) {
    GameObject& o = w.createObject(name, parent);
    o.transform().setPosition(position);
    if (mesh) o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
    return o;
}

class Stage1Scene final : public ScenePart {
public:
    Stage1Scene(World& world, const Config& config) : a_(makeStage1Assets(config)) {
        registerStage1Templates(world, a_);
    }

    void build(SceneContext& ctx) override {
        World& w = ctx.world;
        a_->nextStone = a_->nextCluster = 0;
        const Stage1Assets& a = *a_;
        GameObject& group = w.createObject("Level_1_Scene");
        Transform* g = &group.transform();

        GameObject& table = prop(w, "Table", g, a.table, a.table_, {0, 1.1f, -0.225f});
        table.setLayer(kTableLayer);
        table.getComponent<MeshRenderer>()->receiveShadows = true;
        // The colliders reach far below the tops, so small fast splinters cannot pass through in one step.
        BoxCollider& tableBox = table.addComponent<BoxCollider>();
        tableBox.setSize({4.6f, 1.2f, 5.25f});
        tableBox.setCenter({0, -0.45f, 0});
        GameObject& slab = prop(w, "WorkSurface", g, a.slab, a.slab_, {0, 1.375f, -0.05f});
        slab.setLayer(kTableLayer);
        slab.getComponent<MeshRenderer>()->receiveShadows = true;
        BoxCollider& slabBox = slab.addComponent<BoxCollider>();
        slabBox.setSize({3.4f, 1.0f, 3.5f});
        slabBox.setCenter({0, -0.375f, 0});

        // The crucible stands on the table with its floor at 1.335 and its mouth at 2.0.
        MaterialPtr tigel = std::make_shared<Material>(*a.tigel);
        GameObject& crucible = prop(w, "Tigel", g, a.crucible, tigel, {0, 1.25f, -2.372f});
        BlobShadow& potShadow = crucible.addComponent<BlobShadow>();
        potShadow.radius = 0.42f;
        potShadow.strength = 0.5f;
        GameObject& tigelLevel = prop(w, "TigelLevel", g, a.tigelLevel, a.molten, {0, 1.302f, -2.372f});
        tigelLevel.transform().setLocalScale({0.001f, 0.001f, 0.001f});

        GameObject& rockParent = w.createObject("RockParticlesParent", g);
        GameObject& goldParent = w.createObject("GoldParent", g);
        GameObject& rubyParent = w.createObject("RubyParent", g);

        GameObject& aim = prop(w, "FX_Aim", g, a.aim, a.aimMat, Level_1::aimPointFor(a.hammerStart));
        aim.addComponent<AimMarker>();

        // Hammer: child 0 carries the trigger box and the strike point at the head,
        // child 1 the three models. Rotating about x swings the head through the
        // y-z plane: 135 raised behind the grip, 225 at rest, 270 flat on the surface.
        GameObject& hammer = w.createObject("Hammer", g);
        hammer.transform().setPosition(a.hammerStart);
        hammer.transform().setLocalEulerAngles({225, 0, 0});
        GameObject& head = w.createObject("Head", &hammer.transform());
        GameObject& box = w.createObject("HammerCollider", &head.transform());
        box.setTag("hammer");
        box.transform().setLocalPosition({0, -1.3f, -0.15f});
        BoxCollider& hammerCollider = box.addComponent<BoxCollider>();
        hammerCollider.setTrigger(true);
        hammerCollider.setSize({0.7f, 0.3f, 0.3f});
        hammerCollider.setEnabled(false);
        GameObject& strike = w.createObject("StrikePoint", &head.transform());
        strike.transform().setLocalPosition({0, -1.3f, -0.25f});
        // The head's shadow grows sharp and dark as it comes down.
        GameObject& headShadow = w.createObject("HeadShadow", &head.transform());
        headShadow.transform().setLocalPosition({0, -1.3f, 0});
        BlobShadow& hs = headShadow.addComponent<BlobShadow>();
        hs.radius = 0.3f * a.hammerScale;
        hs.restHeight = 0.15f * a.hammerScale;
        GameObject& models = w.createObject("Models", &hammer.transform());
        models.transform().setLocalScale(Vec3{0.5f, 0.5f, 0.5f} * a.hammerScale);
        const MaterialPtr heads[] = {a.steel, a.darkWood, a.steel};
        for (int k = 0; k < 3; ++k) {
            GameObject& m = w.createObject(k == 0 ? "Sledge" : (k == 1 ? "Mallet" : "Maul"), &models.transform());
            MeshRenderer& r = m.addComponent<MeshRenderer>();
            r.setMesh(a.hammerModels[static_cast<size_t>(k)]);
            // The mallet has steel bands; built whole, as g++ 12 misreads a push_back here.
            r.setMaterials(k == 1 ? std::vector<MaterialPtr>{a.wood, heads[k], a.steel}
                                  : std::vector<MaterialPtr>{a.wood, heads[k]});
            m.setActive(k == 0);
        }

        // The plate stands at the scene's top level: it carries the gem past the end of the stage.
        GameObject& plate = prop(w, "Tarelka", nullptr, a.plate, a.plateMat, layout::kPlateAside.from);

        GameObject& ctl = w.createObject("Level_1");
        Level_1& l = ctl.addComponent<Level_1>();
        l.RockParticlesParent = &rockParent.transform();
        l.RubyParent = &rubyParent.transform();
        l.FX_Aim = &aim.transform();
        l.TigelColors = a.TigelColors;
        l.TigelMaterial = tigel;
        l.TigelLevel = &tigelLevel.transform();
        l.GoldMaterial = a.gold;
        l.HammerCollider = &hammerCollider;
        l.RockParticles = a.rockParticles;
        l.GoldParticles = a.goldParticles;
        l.camTransform = &ctx.camera->transform();
        l.cam = ctx.camera;
        l.Hammer = &hammer.transform();
        l.MaxRockPieces = a.MaxRockPieces;
        l.MaxDebris = a.MaxDebris;
        l.GoldParent = &goldParent.transform();

        SmashingStage& smashing = ctl.addComponent<SmashingStage>();
        smashing.controller = &l;
        smashing.Hammer = &hammer.transform();
        smashing.group = &group;
        ctx.addStage("smashing", smashing);
        // The gem lands on the plate, which the pouring moves aside.
        if (RoundContext* round = ctx.round) {
            round->addProp("Tarelka", plate.transform());
            round->addProp("Tigel", crucible.transform());
            round->addProp("TigelLevel", tigelLevel.transform());
        }
    }

private:
    std::shared_ptr<Stage1Assets> a_;
};

}  // namespace

std::unique_ptr<ScenePart> makeStage1Scene(World& world, const Config& config, const GameClips&) {
    return std::make_unique<Stage1Scene>(world, config);
}

}  // namespace rs
