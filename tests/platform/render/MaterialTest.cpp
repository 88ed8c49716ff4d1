/*
 * Checks that renderers share a material until one of them writes to it. Reading through
 * sharedMaterial() leaves the sharing alone, while material() and materials() first give the
 * renderer its own copy. Setting a material ends the use of that copy and shares again. The tests
 * compare pointers to see who shares and colours to see whose data changed.
 */
#include <gtest/gtest.h>

#include "platform/geometry/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

// Member order matters: a and b are initialised from w, box and gold, which must be declared
// before them.
struct SharedMaterialScene : ::testing::Test {
    World w;
    MaterialPtr gold = makeMaterial("Gold", ShaderKind::Metal, {1, 0.8f, 0.3f, 1});
    MaterialPtr stone = makeMaterial("Stone", ShaderKind::LitMatte, {0.4f, 0.4f, 0.4f, 1});
    std::shared_ptr<Mesh> box = MeshBuilder::box();
    MeshRenderer& a = w.createObject("A").addComponent<MeshRenderer>(box, gold);
    MeshRenderer& b = w.createObject("B").addComponent<MeshRenderer>(box, gold);
};

TEST_F(SharedMaterialScene, WritingThroughOneRendererLeavesTheSharedMaterialAndOthersAlone) {
    a.material().color = {0, 1, 0, 0.5f};
    EXPECT_EQ(gold->color, (Color{1, 0.8f, 0.3f, 1}));
    EXPECT_EQ(b.sharedMaterial(), gold);
    EXPECT_NE(a.sharedMaterial(), gold);
    EXPECT_EQ(a.sharedMaterial()->color, (Color{0, 1, 0, 0.5f}));
    // The copy keeps everything else of the original.
    EXPECT_EQ(a.sharedMaterial()->shader, ShaderKind::Metal);
    EXPECT_EQ(a.sharedMaterial()->name, "Gold");
    // A second write goes to the same copy, not to a new one.
    const Material* own = a.sharedMaterial().get();
    // Compared by address, since a second copy would hold equal values and pass a comparison by
    // colour.
    a.material().smoothness = 0.9f;
    EXPECT_EQ(a.sharedMaterial().get(), own);
    EXPECT_FLOAT_EQ(gold->smoothness, 0.3f);
    // The shared material changed on purpose reaches every renderer still sharing it.
    gold->color = {1, 0, 0, 1};
    EXPECT_EQ(b.sharedMaterial()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(a.sharedMaterial()->color, (Color{0, 1, 0, 0.5f}));
}

TEST_F(SharedMaterialScene, SwappingMaterialsSharesAgainUntilTheNextWrite) {
    a.material().color = {0, 0, 1, 1};
    a.setMaterial(stone);
    EXPECT_EQ(a.sharedMaterial(), stone);
    a.material().color = {1, 1, 1, 1};
    EXPECT_EQ(stone->color, (Color{0.4f, 0.4f, 0.4f, 1}));

    b.setMaterials({gold, stone});
    auto& mats = b.materials();
    ASSERT_EQ(mats.size(), 2u);
    mats[1]->color = {0, 0, 0, 1};
    EXPECT_EQ(stone->color, (Color{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(gold->color, (Color{1, 0.8f, 0.3f, 1}));
    // materials() copies every slot at once: gold in slot 0 is replaced too, though only slot 1
    // was written.
    EXPECT_NE(b.sharedMaterials()[0], gold);
}

}  // namespace
}  // namespace rs
