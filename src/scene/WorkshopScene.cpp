// The jeweller's workshop around the stages: the plank bench under the pouring
// and drilling, the wall behind it with a few tins and a box, and the velvet
// drape with its lamp glow behind the gem stages and the finale.
// Set dressing only: no colliders (the brush and the gem drag cast rays), and
// nothing where the rocks, gold, shavings, cup, mould, rings or pillow move.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/geometry/MeshBuilder.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/World.h"
#include "scene/SceneContext.h"
#include "scene/ScenePart.h"

namespace rs {
namespace {

using MeshPtr = std::shared_ptr<Mesh>;

// The bench: its top just under the mould's floor (-1.02) and the drill's
// work plate (-0.98 .. -0.92, x -2.5 .. 0.2, z -5.9 .. -3.3). It stops short
// of z -6.1, out of the gem cameras' and the finale's corners, and the pillow,
// rising at z -7.97, never passes through it. Beyond the mould's side (x 1.6) its front
// steps back to z -5, which the setting and finale cameras would see past the
// drape's edge.
constexpr float kBenchTop = -1.03f;
constexpr float kBenchX0 = -5.0f, kBenchX1 = 4.2f;
constexpr float kBenchZ0 = -6.1f, kBenchZ1 = 2.6f;
constexpr float kNotchX = 1.44f, kNotchZ = -5.0f;
constexpr int kPlanks = 20;
// The wall stands behind the cup's and mould's way out (they leave to z 1.75).
constexpr float kWallZ = 2.7f;
// The drape hangs behind the gem (x 0.12) and the ring's setting, beyond the
// pillow's far side (x 1.2), facing the cameras that look along +x. It ends at
// z -5.9: just wide enough for the finale's view, clear of the pouring's and smashing's.
constexpr float kDrapeX = 2.3f;
// The floor, far under the bench: what the pouring and drilling views see
// past the bench's front on tall screens. The gem cameras see the drape's
// foot (y -3.5) before it.
constexpr float kFloorY = -3.5f;
constexpr float kFloorX0 = -6.5f, kFloorX1 = 6.5f, kFloorZ0 = -14.0f;

// Every other plank of the bench top, as one mesh: planks run away from the
// pouring camera, with thin dark gaps between them.
MeshPtr plankMesh(int parity) {
    auto m = std::make_shared<Mesh>();
    const float pitch = (kBenchX1 - kBenchX0) / kPlanks;
    for (int i = parity; i < kPlanks; i += 2) {
        // Slightly uneven heights so the planks catch the light one by one.
        const float h = 0.08f + 0.004f * static_cast<float>((i * 7) % 3);
        const float left = kBenchX0 + pitch * static_cast<float>(i);
        const float z0 = left >= kNotchX - 0.01f ? kNotchZ : kBenchZ0;
        MeshPtr p = MeshBuilder::box({pitch - 0.018f, h, kBenchZ1 - z0});
        MeshBuilder::transform(*p, {left + pitch * 0.5f, kBenchTop - 0.08f + h * 0.5f, (z0 + kBenchZ1) * 0.5f});
        MeshBuilder::append(*m, *p);
    }
    m->name = "BenchPlanks";
    return m;
}

// The bench's dark frame under the planks and the walnut board the drill's
// plate rests on.
MeshPtr frameMesh() {
    const float y = kBenchTop - 0.08f - 0.07f;
    MeshPtr m = MeshBuilder::box({kNotchX - kBenchX0, 0.14f, kBenchZ1 - kBenchZ0});
    MeshBuilder::transform(*m, {(kBenchX0 + kNotchX) * 0.5f, y, (kBenchZ0 + kBenchZ1) * 0.5f});
    MeshPtr side = MeshBuilder::box({kBenchX1 - kNotchX, 0.14f, kBenchZ1 - kNotchZ});
    MeshBuilder::transform(*side, {(kNotchX + kBenchX1) * 0.5f, y, (kNotchZ + kBenchZ1) * 0.5f});
    MeshBuilder::append(*m, *side);
    MeshPtr board = MeshBuilder::box({2.84f, kBenchTop * -1 - 0.98f, 2.74f});
    MeshBuilder::transform(*board, {-1.15f, (kBenchTop - 0.98f) * 0.5f, -4.6f});
    MeshBuilder::append(*m, *board);
    m->name = "BenchFrame";
    return m;
}

// Upright boards behind the bench.
MeshPtr wallMesh() {
    auto m = std::make_shared<Mesh>();
    constexpr int kBoards = 14;
    constexpr float x0 = -6.5f, x1 = 6.5f, y0 = -1.4f, y1 = 4.5f;
    const float pitch = (x1 - x0) / kBoards;
    for (int i = 0; i < kBoards; ++i) {
        MeshPtr b = MeshBuilder::box({pitch - 0.02f, y1 - y0, 0.08f});
        MeshBuilder::transform(*b, {x0 + pitch * (static_cast<float>(i) + 0.5f), (y0 + y1) * 0.5f,
                                    kWallZ + 0.04f + 0.01f * static_cast<float>(i % 2)});
        MeshBuilder::append(*m, *b);
    }
    // A skirting rail where the wall meets the bench.
    MeshPtr rail = MeshBuilder::box({x1 - x0, 0.12f, 0.06f});
    MeshBuilder::transform(*rail, {0, kBenchTop + 0.06f, kWallZ - 0.03f});
    MeshBuilder::append(*m, *rail);
    m->name = "WorkshopWall";
    return m;
}

// Floorboards running away from the pouring camera, as one mesh.
MeshPtr floorMesh() {
    auto m = std::make_shared<Mesh>();
    constexpr int kBoards = 16;
    constexpr float x0 = kFloorX0, x1 = kFloorX1, z0 = kFloorZ0, z1 = kWallZ;
    const float pitch = (x1 - x0) / kBoards;
    for (int i = 0; i < kBoards; ++i) {
        MeshPtr b = MeshBuilder::box({pitch - 0.03f, 0.1f, z1 - z0});
        MeshBuilder::transform(*b, {x0 + pitch * (static_cast<float>(i) + 0.5f),
                                    kFloorY - 0.05f + 0.01f * static_cast<float>(i % 3), (z0 + z1) * 0.5f});
        MeshBuilder::append(*m, *b);
    }
    m->name = "WorkshopFloor";
    return m;
}

// A velvet drape in the zy plane facing -x, its folds running upright.
MeshPtr drapeMesh() {
    auto m = std::make_shared<Mesh>();
    constexpr int kCols = 96;
    constexpr float z0 = -11.5f, z1 = -5.9f, y0 = kFloorY, y1 = 7.5f;
    constexpr float kDepth = 0.09f, kFold = 0.55f;  // fold depth and width
    auto& idx = m->submeshes[0];
    for (int c = 0; c <= kCols; ++c) {
        const float z = z0 + (z1 - z0) * static_cast<float>(c) / kCols;
        // Two waves of different widths so the folds do not look stamped.
        const float k1 = 2 * kPi / kFold, k2 = 2 * kPi / (kFold * 2.7f);
        const float x = kDepth * std::sin(k1 * z) + kDepth * 0.6f * std::sin(k2 * z + 1.3f);
        const float dxdz = kDepth * k1 * std::cos(k1 * z) + kDepth * 0.6f * k2 * std::cos(k2 * z + 1.3f);
        const Vec3 n = Vec3{-1, 0, dxdz}.normalized();
        for (float y : {y0, y1}) {
            m->positions.push_back({x, y, z});
            m->normals.push_back(n);
            m->uvs.push_back({(z - z0) / (z1 - z0), (y - y0) / (y1 - y0)});
        }
        if (c == 0) continue;
        // Seen from -x, +z runs to the left: clockwise is top-left, top-right, bottom-right.
        const uint32_t p00 = 2 * (c - 1), p01 = p00 + 1, p10 = 2 * c, p11 = p10 + 1;
        idx.insert(idx.end(), {p11, p01, p00, p11, p00, p10});
    }
    m->name = "Drape";
    return m;
}

class WorkshopScene final : public ScenePart {
public:
    WorkshopScene() {
        planks_[0] = plankMesh(0);
        planks_[1] = plankMesh(1);
        frame_ = frameMesh();
        wall_ = wallMesh();
        floor_ = floorMesh();
        drape_ = drapeMesh();
        tin_ = MeshBuilder::lathe({{0.001f, 0}, {0.13f, 0}, {0.13f, 0.2f}, {0.12f, 0.215f}, {0.001f, 0.215f}}, 20);
        box_ = MeshBuilder::box({0.8f, 0.34f, 0.46f});

        oak_[0] = makeMaterial("BenchOak", ShaderKind::LitMatte, {0.55f, 0.36f, 0.21f, 1});
        oak_[0]->smoothness = 0.35f;
        oak_[1] = makeMaterial("BenchOakDark", ShaderKind::LitMatte, {0.48f, 0.31f, 0.18f, 1});
        oak_[1]->smoothness = 0.3f;
        walnut_ = makeMaterial("BenchWalnut", ShaderKind::LitMatte, {0.2f, 0.12f, 0.08f, 1});
        wallWood_ = makeMaterial("WallBoards", ShaderKind::LitMatte, {0.42f, 0.29f, 0.2f, 1});
        wallWood_->smoothness = 0.1f;
        floorWood_ = makeMaterial("FloorBoards", ShaderKind::LitMatte, {0.24f, 0.16f, 0.11f, 1});
        floorWood_->smoothness = 0.2f;
        tinMetal_ = makeMaterial("Tin", ShaderKind::Metal, {0.7f, 0.62f, 0.5f, 1});
        tinMetal_->smoothness = 0.6f;
        boxWood_ = makeMaterial("ToolBox", ShaderKind::LitMatte, {0.33f, 0.16f, 0.1f, 1});
        // Deep blue velvet: the red and green gems and the gold stand out on it;
        // a faint glow of its own keeps the folds readable out of the key light.
        velvet_ = makeMaterial("DrapeVelvet", ShaderKind::LitMatte, {0.12f, 0.15f, 0.34f, 1});
        velvet_->emission = {0.025f, 0.025f, 0.05f, 0};
        velvet_->smoothness = 0.15f;
    }

    void build(SceneContext& ctx) override {
        World& w = ctx.world;
        GameObject& root = w.createObject("Workshop");
        auto add = [&](const char* name, MeshPtr mesh, MaterialPtr mat, Vec3 at = {}) -> GameObject& {
            GameObject& o = w.createObject(name, &root.transform());
            o.transform().setPosition(at);
            o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
            return o;
        };
        add("BenchPlanks", planks_[0], oak_[0]).getComponent<MeshRenderer>()->receiveShadows = true;
        add("BenchPlanksDark", planks_[1], oak_[1]).getComponent<MeshRenderer>()->receiveShadows = true;
        add("BenchFrame", frame_, walnut_);
        add("Wall", wall_, wallWood_);
        add("Floor", floor_, floorWood_);
        // Tins at the back of the bench, clear of the mould's way out (x 0 .. 1.8).
        const Vec3 tins[] = {
            {-2.7f, kBenchTop, 2.3f}, {-2.35f, kBenchTop, 2.35f}, {-2.5f, kBenchTop, 2.05f}, {2.2f, kBenchTop, 2.35f}};
        for (const Vec3& p : tins) add("Tin", tin_, tinMetal_, p);
        add("ToolBox", box_, boxWood_, {3.0f, kBenchTop + 0.17f, 2.3f}).transform().setLocalEulerAngles({0, -8, 0});
        add("Drape", drape_, velvet_, {kDrapeX, 0, 0});

        // The bench top and the floor hold up what falls on them (shavings off
        // the drill's plate, splinters off the table), so it comes to rest there
        // and stops costing a step; rays pass through them to what the game aims at.
        auto solid = [&](const char* name, Vec3 lo, Vec3 hi) {
            GameObject& o = w.createObject(name, &root.transform());
            o.transform().setPosition((lo + hi) * 0.5f);
            BoxCollider& box = o.addComponent<BoxCollider>();
            box.setSize(hi - lo);
            box.setRayTarget(false);
        };
        // The planks' tops lie within 4 mm of this; thick, so nothing fast passes in one step.
        constexpr float kBenchSurface = kBenchTop + 0.004f, kSolidDepth = 0.3f;
        solid("BenchTopSolid", {kBenchX0, kBenchSurface - kSolidDepth, kNotchZ}, {kBenchX1, kBenchSurface, kBenchZ1});
        solid("BenchBackSolid", {kBenchX0, kBenchSurface - kSolidDepth, kBenchZ0}, {kNotchX, kBenchSurface, kNotchZ});
        solid("FloorSolid", {kFloorX0, kFloorY + 0.01f - kSolidDepth, kFloorZ0}, {kFloorX1, kFloorY + 0.01f, kWallZ});

        // A warm pool of lamp light on the drape behind the gem and the ring; it
        // hangs well in front of the folds so a tilted camera's billboard stays
        // clear of them, and beyond the pillow's far side (x 1.2).
        GameObject& glow = w.createObject("LampGlow", &root.transform());
        glow.transform().setPosition({kDrapeX - 0.65f, 0.85f, -7.75f});
        SpriteRenderer& s = glow.addComponent<SpriteRenderer>();
        s.shape = SpriteRenderer::Shape::SoftDisc;
        s.additive = true;
        s.size = {3.6f, 3.6f};
        s.color = {1.0f, 0.72f, 0.42f, 0.22f};

        // Warm dark air wherever the set does not reach.
        if (Camera* cam = ctx.camera) {
            cam->gradient = true;
            cam->backgroundTop = {0.2f, 0.13f, 0.09f, 1};
            cam->backgroundBottom = {0.07f, 0.045f, 0.035f, 1};
            cam->vignette = 0.5f;
        }
    }

private:
    MeshPtr planks_[2], frame_, wall_, floor_, drape_, tin_, box_;
    MaterialPtr oak_[2], walnut_, wallWood_, floorWood_, tinMetal_, boxWood_, velvet_;
};

}  // namespace

std::unique_ptr<ScenePart> makeWorkshopScene(World&, const Config&, const GameClips&) {
    return std::make_unique<WorkshopScene>();
}

}  // namespace rs
