// Stage 1's meshes and materials, made once per run from fixed seeds, so every
// run shows the same stones.
#include "scene/Stage1Assets.h"

#include <algorithm>

#include "platform/geometry/MeshBuilder.h"
#include "platform/math/Math.h"
#include "platform/math/Quat.h"
#include "platform/math/Random.h"
#include "scene/designer/Config.h"

namespace rs {
namespace {

MaterialPtr material(const char* name, ShaderKind kind, Color c, float smooth, Color emission = {0, 0, 0, 0}) {
    MaterialPtr m = makeMaterial(name, kind, c);
    m->smoothness = smooth;
    m->emission = emission;
    return m;
}

// The hammer's head sits 1.3 units from the grip in the world, whatever the
// size the designers pick, so the aim marker always shows where it lands.
std::shared_ptr<Mesh> hammerModel(int kind, float groupScale) {
    const float L = 1.3f / groupScale;
    auto m = std::make_shared<Mesh>();
    m->name = "Hammer";
    m->submeshes.clear();
    const float handleLen = L + 0.35f;
    auto handle = MeshBuilder::cylinder(kind == 1 ? 0.07f : 0.06f, kind == 2 ? 0.07f : 0.055f, handleLen, 12);
    MeshBuilder::transform(*handle, {0, -L / 2 + 0.05f, 0});
    MeshBuilder::append(*m, *handle, true);
    const Quat alongX = Quat::euler({0, 0, 90});
    if (kind == 0) {
        // Sledge: a steel drum with bevelled faces.
        auto head = MeshBuilder::cylinder(0.27f, 0.27f, 0.74f, 16);
        auto face1 = MeshBuilder::cylinder(0.27f, 0.22f, 0.06f, 16);
        auto face2 = MeshBuilder::cylinder(0.22f, 0.27f, 0.06f, 16);
        MeshBuilder::transform(*head, {0, -L, 0}, alongX);
        MeshBuilder::transform(*face1, {0.4f, -L, 0}, Quat::euler({0, 0, 90}));
        MeshBuilder::transform(*face2, {-0.4f, -L, 0}, Quat::euler({0, 0, 90}));
        MeshBuilder::append(*m, *head, true);
        MeshBuilder::append(*m, *face1, false);
        MeshBuilder::append(*m, *face2, false);
    } else if (kind == 1) {
        // Mallet: a fat wooden barrel bound with two steel bands.
        auto head = MeshBuilder::cylinder(0.33f, 0.33f, 0.8f, 20);
        MeshBuilder::transform(*head, {0, -L, 0}, alongX);
        MeshBuilder::append(*m, *head, true);
        for (float x : {-0.3f, 0.3f}) {
            auto band = MeshBuilder::cylinder(0.35f, 0.35f, 0.07f, 20);
            MeshBuilder::transform(*band, {x, -L, 0}, alongX);
            MeshBuilder::append(*m, *band, x > 0 ? false : true);
        }
    } else {
        // Maul: a square block of dark iron.
        auto head = MeshBuilder::box({0.86f, 0.44f, 0.44f});
        auto cap = MeshBuilder::box({0.1f, 0.5f, 0.5f});
        MeshBuilder::transform(*head, {0, -L, 0});
        MeshBuilder::transform(*cap, {0, -L, 0});
        MeshBuilder::append(*m, *head, true);
        MeshBuilder::append(*m, *cap, false);
    }
    m->markChanged();
    return m;
}

}  // namespace

std::shared_ptr<Stage1Assets> makeStage1Assets(const Config& c) {
    auto a = std::make_shared<Stage1Assets>();
    a->TigelColors = c.colors("stage1.TigelColors", 2);
    a->tigelEmission = c.color("stage1.TigelEmission");
    a->goldColor = c.color("stage1.GoldColor");
    a->aimColor = c.color("stage1.AimColor");
    a->hammerStart = c.vec3("stage1.HammerStart", -20.0f, 20.0f);
    a->MaxRockPieces = c.integer("stage1.MaxRockPieces", 1, 200);
    a->MaxDebris = c.integer("stage1.MaxDebris", 0, 400);
    a->hammerScale = c.number("tuning.hammerScale", 1.0f, 3.0f);

    Random rng(7);
    const Vec3 stoneRadii[] = {{0.32f, 0.24f, 0.28f}, {0.28f, 0.25f, 0.29f}, {0.34f, 0.21f, 0.3f}};
    const int stoneCells[] = {5, 4, 6};
    for (int i = 0; i < 3; ++i)
        a->stones.push_back(stonegen::makeStone(rng, stoneRadii[i], 18, stoneCells[i], 0, "Rock"));
    const Vec3 clusterRadii[] = {{0.14f, 0.09f, 0.12f}, {0.12f, 0.095f, 0.13f}, {0.145f, 0.08f, 0.11f}};
    // Three cells: a chunk breaks into three fragments and a fragment into
    // three splinters. With four or five the heaps after a run of breaks make
    // the busiest steps of a round about a third dearer (the worst 1% of
    // frames, eight seeds), for rubble a player hardly tells apart.
    const int clusterCells[] = {3, 3, 3};
    for (int i = 0; i < 3; ++i)
        a->clusters.push_back(stonegen::makeStone(rng, clusterRadii[i], 14, clusterCells[i], 0.045f, "Rock_1"));
    for (int i = 0; i < 4; ++i) {
        auto s = stonegen::makeShard(rng, "Debris");
        MeshBuilder::transform(*s, {}, Quat::identity(), {0.6f, 0.6f, 0.6f});
        a->shards.push_back(s);
    }
    for (int i = 0; i < 3; ++i) {
        auto n = stonegen::makeNugget(rng, "Gold");
        MeshBuilder::transform(*n, {}, Quat::identity(), {0.45f, 0.38f, 0.45f});
        a->nuggets.push_back(n);
    }
    using stonegen::makeGem;
    a->gems.push_back(makeGem(stonegen::roundOutline(6, 0.13f, 0.13f), 0.62f, 0.05f, 0.02f, 0.1f, "Ruby"));
    a->gems.push_back(makeGem(stonegen::roundOutline(16, 0.14f, 0.14f), 0.56f, 0.06f, 0.015f, 0.13f, "Ruby 1"));
    a->gems.push_back(makeGem(stonegen::cutCornerOutline(0.16f, 0.11f, 0.04f), 0.62f, 0.05f, 0.02f, 0.11f, "Ruby 2"));
    {
        // A trillion: a triangle with its corners taken off.
        std::vector<Vec2> tri;
        for (int k = 0; k < 3; ++k) {
            const float a0 = kPi / 2 + static_cast<float>(k) * 2 * kPi / 3;
            for (float off : {-0.28f, 0.28f}) tri.push_back({std::cos(a0 + off) * 0.16f, std::sin(a0 + off) * 0.16f});
        }
        a->gems.push_back(makeGem(tri, 0.55f, 0.05f, 0.02f, 0.12f, "Ruby 3"));
    }
    // The gem is what the smashing is for: large enough to read on a phone, filling the plate.
    for (const auto& g : a->gems) MeshBuilder::transform(*g, {}, Quat::identity(), {1.6f, 1.6f, 1.6f});

    const float groupScale = 0.5f * a->hammerScale;
    for (int k = 0; k < 3; ++k) a->hammerModels.push_back(hammerModel(k, groupScale));

    // Wide and flat: the flash spreads out from under the head, where the camera can see it.
    a->boom = MeshBuilder::icosphere(3.5f, 2);
    MeshBuilder::transform(*a->boom, {}, Quat::identity(), {1, 0.3f, 1});
    a->aim = MeshBuilder::torus(0.3f, 0.035f, 32, 8);
    auto dot = MeshBuilder::cylinder(0.06f, 0.06f, 0.01f, 16);
    MeshBuilder::append(*a->aim, *dot, false);
    a->table = MeshBuilder::box({4.6f, 0.3f, 5.25f});
    a->slab = MeshBuilder::box({3.4f, 0.25f, 3.5f});
    a->crucible = MeshBuilder::lathe({{0, 0},
                                      {0.26f, 0},
                                      {0.26f, 0},
                                      {0.34f, 0.72f},
                                      {0.36f, 0.75f},
                                      {0.3f, 0.75f},
                                      {0.3f, 0.75f},
                                      {0.245f, 0.085f},
                                      {0.245f, 0.085f},
                                      {0, 0.085f}},
                                     32);
    // A low dome, not a flat disc: the light runs over the melt's surface.
    a->tigelLevel = MeshBuilder::sphere(0.5f, 24, 10);
    MeshBuilder::transform(*a->tigelLevel, {}, Quat::identity(), {0.5f, 0.05f, 0.5f});
    a->plate = MeshBuilder::lathe({{0, -0.035f},
                                   {0.2f, -0.035f},
                                   {0.2f, -0.035f},
                                   {0.27f, 0.03f},
                                   {0.26f, 0.036f},
                                   {0.2f, 0.0f},
                                   {0.2f, 0.0f},
                                   {0, 0}},
                                  32);

    a->stone = material("Stone", ShaderKind::LitMatte, {0.45f, 0.36f, 0.3f, 1}, 0.15f);
    a->debrisA = material("Debris", ShaderKind::LitMatte, {0.38f, 0.31f, 0.27f, 1}, 0.1f);
    a->debrisB = material("Debris dark", ShaderKind::LitMatte, {0.27f, 0.22f, 0.2f, 1}, 0.1f);
    a->wood = material("Handle", ShaderKind::LitMatte, {0.55f, 0.36f, 0.2f, 1}, 0.35f);
    a->darkWood = material("Mallet", ShaderKind::LitMatte, {0.42f, 0.27f, 0.15f, 1}, 0.3f);
    a->steel = material("Steel", ShaderKind::Metal, {0.62f, 0.64f, 0.68f, 1}, 0.7f);
    a->table_ = material("Table", ShaderKind::LitMatte, {0.36f, 0.24f, 0.16f, 1}, 0.25f);
    // Dark enough for the white flash and the pale dust to stand out.
    a->slab_ = material("Anvil stone", ShaderKind::LitMatte, {0.3f, 0.3f, 0.33f, 1}, 0.2f);
    a->tigel = material("Crucible", ShaderKind::Metal, a->TigelColors[0], 0.5f, a->tigelEmission);
    a->gold = material("Gold", ShaderKind::Metal, a->goldColor, 0.85f, {0.2f, 0.14f, 0.02f, 1});
    a->molten = material("Molten gold", ShaderKind::Metal, {1, 0.7f, 0.2f, 1}, 0.9f, {0.5f, 0.2f, 0.02f, 1});
    a->aimMat = material("Aim", ShaderKind::Additive, a->aimColor, 0);
    a->boomMat = material("Boom", ShaderKind::Transparent, {1, 1, 1, 0.6f}, 0);
    a->plateMat = material("Plate", ShaderKind::Metal, {0.78f, 0.76f, 0.72f, 1}, 0.75f);
    const std::vector<Color> gemColors = c.colors("stage34.gem.colors", 2);
    for (size_t m = 0; m < 2; ++m) {
        const Color g = gemColors[m];
        a->gem[m] = material("Gem", ShaderKind::Gem, g, 0.95f);
        a->gemPlain[m] = material("Gem rough", ShaderKind::Gem, {g.r * 0.82f, g.g * 0.82f, g.b * 0.82f, 1}, 0.6f);
    }
    return a;
}

}  // namespace rs
