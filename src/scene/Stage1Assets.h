#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "scene/RockMeshes.h"

namespace rs {

class Config;
class World;
struct Template;

// Everything stage 1 makes once per run: meshes, materials and the designer
// numbers of its own section.
struct Stage1Assets {
    // Designer numbers ("stage1").
    std::vector<Color> TigelColors;
    Color tigelEmission;
    Color goldColor;
    Color aimColor;
    Vec3 hammerStart;
    int MaxRockPieces = 120;
    int MaxDebris = 200;
    float hammerScale = 1;  // from the tuning table: the models are built to reach the aim marker at this size

    // Meshes.
    std::vector<stonegen::Stone> stones;    // "Rock": whole stones with their chunks
    std::vector<stonegen::Stone> clusters;  // "Rock_1": clusters of fragments
    std::vector<std::shared_ptr<Mesh>> shards, nuggets, gems;
    std::vector<std::shared_ptr<Mesh>> hammerModels;  // submesh 0 handle, 1 head
    std::shared_ptr<Mesh> boom, aim, table, slab, crucible, tigelLevel, plate, plateFoot;

    // Materials.
    MaterialPtr stone, debrisA, debrisB, wood, darkWood, steel, table_, slab_, tigel, gold, molten, aimMat, boomMat,
        plateMat;
    // The gem that comes out of the rock, per gem material (stored count % 2),
    // cut and rough: the same stone the later stages polish and set.
    std::array<MaterialPtr, 2> gem, gemPlain;

    // Which stone and cluster shape comes next; restarted at every scene load so
    // a round plays the same whatever came before it.
    size_t nextStone = 0, nextCluster = 0;

    // Template arrays for Level_1.
    std::vector<const Template*> rockParticles;
    std::vector<const Template*> goldParticles;
};

std::shared_ptr<Stage1Assets> makeStage1Assets(const Config& config);
// "Rock", "Rock_1", "FX_Dust_1".."FX_Dust_4", "FX_Boom", "Ruby", "Ruby 1".."Ruby 3", debris and gold.
void registerStage1Templates(World& world, const std::shared_ptr<Stage1Assets>& assets);

}  // namespace rs
