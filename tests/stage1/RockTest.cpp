/*
 * Rocks break in stages here, driven by calling a piece's onTriggerStay with the hammer's
 * collider, or CreateParticles directly, instead of swinging the hammer. A whole rock sheds type 1
 * chunks, a chunk turns into type 2 fragments, a fragment into type 3 splinters, and a splinter
 * crumbles to dust. Loose pieces, debris and dust are looked up under RockParticlesParent, gold
 * under GoldParent, and the gem through the level's ruby. A hit or a fresh piece is held (not
 * beatable) until takeUpTouch, so tests that strike twice call it in between. Removal is checked
 * after a tick, through a Ref taken before the hit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage1/Stage1Fixture.h"

namespace rs {
namespace {

using test::Stage1Fixture;

// One hit on a whole rock: what goes in, then what must be left. The shed is half the chunks
// rounded up, but no more than partCount, and a single chunk left over goes along with it.
struct ShedCase {
    int chunks;
    int partCount;
    int shed;  // chunks that left with this hit
    // False once no more than one chunk would stay behind, because the rock does not outlive its
    // last chunk.
    bool rockRemains;
    bool particles;  // dust, debris and gold came
};

// Counts only direct children of RockParticlesParent, so chunks still inside a rock are left out.
// It also checks that each one found has become a body of its own, so calling it is an assertion
// as well as a count.
int looseChunks(Stage1Fixture& f) {
    int n = 0;
    for (Transform* c : f.level->RockParticlesParent->children()) {
        GameObject& o = c->gameObject();
        if (o.name() != "Chunk") continue;
        ++n;
        EXPECT_TRUE(o.getComponent<MeshCollider>()->enabled());
        EXPECT_FALSE(o.getComponent<RigidBody>()->isKinematic());
        EXPECT_EQ(o.getComponent<Rock>()->type, 1);
    }
    return n;
}

TEST(Rock, WholeRockShedsAtMostHalfItsChunksPerHit) {
    // Worked rows: 5 chunks with 10 parts shed 3 and keep 2. 3 chunks with 1 part shed 1. 2 chunks
    // with 5 parts shed 1, the last one follows, and the rock goes. 1 chunk with 0 parts sheds
    // nothing by count, yet the lone chunk still leaves, without particles.
    const ShedCase cases[] = {
        {4, 10, 2, true, true}, {5, 10, 3, true, true}, {3, 1, 1, true, true},  {4, 2, 2, true, true},
        {2, 5, 2, false, true}, {1, 1, 1, false, true}, {3, 0, 0, true, false}, {1, 0, 1, false, false},
    };
    for (const ShedCase& c : cases) {
        SCOPED_TRACE("chunks " + std::to_string(c.chunks) + ", RockPartCount " + std::to_string(c.partCount));
        Stage1Fixture f(false);
        // The list has one entry, so hammerVal is put at 0 to match it.
        f.settings->RockPartCount = {c.partCount};
        f.level->hammerVal = 0;
        GameObject& rock = f.wholeRock(c.chunks);
        Ref<GameObject> rockRef(rock);
        Rock& r = *rock.getComponent<Rock>();
        ASSERT_TRUE(r.beatable());
        r.onTriggerStay(*f.hammerCollider);
        // Set by the contact itself, even in the rows where no chunk is shed.
        EXPECT_TRUE(f.level->crushed);
        f.tick();
        EXPECT_EQ(looseChunks(f), c.shed);
        EXPECT_EQ(static_cast<bool>(rockRef), c.rockRemains);
        // The references rock and r may only be used while the rock exists; in the other rows it
        // is gone after the tick.
        if (c.rockRemains) {
            EXPECT_EQ(rock.transform().childCount(), c.chunks - c.shed);
            EXPECT_FALSE(r.beatable()) << "held until the next touch";
        }
        // Particles follow the part count, not the number of chunks that left: 1 chunk with 0
        // parts loses its chunk but raises no dust.
        EXPECT_EQ(f.count("FX_Dust_1"), c.particles ? 1 : 0);
        EXPECT_EQ(f.level->rockParticleList.empty(), !c.particles);
        EXPECT_EQ(f.level->GoldParent->childCount() > 0, c.particles);
    }
}

// From 4 chunks the first contact sheds 2, the second falls in the hold and changes nothing, and
// the third sheds 1 of the remaining 2 and takes the last along.
TEST(Rock, FourChunksGoInThreeHitsAndTheLastOneIsSwitchedOn) {
    Stage1Fixture f(false);
    f.settings->RockPartCount = {10};
    GameObject& rock = f.wholeRock(4);
    Ref<GameObject> rockRef(rock);
    // The last chunk starts with its behaviour off: only the rock's end switches it on.
    Rock* last = rock.transform().child(3).gameObject().getComponent<Rock>();
    last->setEnabled(false);
    Rock& r = *rock.getComponent<Rock>();

    r.onTriggerStay(*f.hammerCollider);
    f.tick();
    EXPECT_EQ(rock.transform().childCount(), 2);
    // A second contact while held does nothing.
    r.onTriggerStay(*f.hammerCollider);
    f.tick();
    EXPECT_EQ(rock.transform().childCount(), 2);

    // Ends the hold; without it the next contact would be ignored like the one before.
    f.takeUpTouch();
    ASSERT_TRUE(r.beatable());
    r.onTriggerStay(*f.hammerCollider);
    f.tick();
    EXPECT_FALSE(rockRef) << "one shed, the last one followed, the rock went";
    EXPECT_EQ(looseChunks(f), 4);
    EXPECT_TRUE(last->enabled());
}

TEST(Rock, AShedChunkWaitsForTheNextTouchEvenIfItWasReadyInsideTheRock) {
    Stage1Fixture f(false);
    f.settings->RockPartCount = {10};
    GameObject& rock = f.wholeRock(4);
    // A touch since the rock arrived: the chunks' own first-frame wait is over.
    f.takeUpTouch();
    // Collected before the hit, since shed chunks stop being children of the rock and could not be
    // reached through it afterwards.
    std::vector<Rock*> chunks;
    for (Transform* c : rock.transform().children()) chunks.push_back(c->gameObject().getComponent<Rock>());
    // Without this the test would prove nothing: the chunks must be ready beforehand, so that only
    // the shedding can explain the hold that follows.
    ASSERT_TRUE(chunks[0]->beatable());
    rock.getComponent<Rock>()->onTriggerStay(*f.hammerCollider);
    ASSERT_EQ(looseChunks(f), 2);
    // The same strike's head box then touches the shed chunks (those still in the rock have no collider on).
    const std::vector<Rock*> shed{chunks[0], chunks[1]};
    for (Rock* c : shed) c->onTriggerStay(*f.hammerCollider);
    f.tick();
    // Touched again a frame later, because the hold has to last until the next touch and not just
    // to the end of the frame.
    for (Rock* c : shed) c->onTriggerStay(*f.hammerCollider);
    EXPECT_EQ(f.count("Rock_1"), 0) << "no shed chunk shattered with the strike that shed it";
    EXPECT_EQ(looseChunks(f), 2);
    f.takeUpTouch();
    shed[0]->onTriggerStay(*f.hammerCollider);
    EXPECT_EQ(f.count("Rock_1"), 1) << "the next strike does";
}

TEST(Rock, ChunkBecomesAClusterOfHeldFragments) {
    Stage1Fixture f(false);
    Rock& chunk = f.piece(1, {0.5f, 1.6f, -0.4f});
    // Anything but 1 makes the growth visible: 0.5 from the template times 1.5 gives the 0.75
    // expected below.
    chunk.scale = 1.5f;
    Ref<GameObject> chunkRef(chunk.gameObject());
    chunk.onTriggerStay(*f.hammerCollider);
    EXPECT_TRUE(f.level->crushed);
    // Held from the moment they are made: a later physics step of the frame may touch them first.
    for (Transform* c : f.level->RockParticlesParent->children())
        if (Rock* r = c->gameObject().getComponent<Rock>(); r && r != &chunk) {
            EXPECT_FALSE(r->beatable());
        }
    f.tick();
    EXPECT_FALSE(chunkRef);
    // The fragments are moved out of the cluster to RockParticlesParent, which is why the loop
    // below finds them there by name.
    EXPECT_EQ(f.count("Rock_1"), 1) << "the emptied cluster root stays";
    EXPECT_EQ(f.count("FX_Dust_2"), 1);
    int fragments = 0;
    for (Transform* c : f.level->RockParticlesParent->children()) {
        if (c->gameObject().name() != "Piece") continue;
        Rock* r = c->gameObject().getComponent<Rock>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, 2);
        EXPECT_FALSE(r->beatable());
        // The cluster (template scale 0.5) grew by the chunk's factor.
        EXPECT_NEAR(c->lossyScale().x, 0.75f, 1e-5f);
        ++fragments;
    }
    EXPECT_EQ(fragments, 3);
    f.takeUpTouch();
    for (Transform* c : f.level->RockParticlesParent->children())
        if (Rock* r = c->gameObject().getComponent<Rock>()) {
            EXPECT_TRUE(r->beatable());
        }
}

TEST(Rock, FragmentNeedsAStrikeChargedToAtLeastOneTenth) {
    for (float charge : {0.0f, 0.05f, 0.099f, 0.1f, 0.6f}) {
        SCOPED_TRACE(charge);
        Stage1Fixture f(false);
        Rock& fragment = f.piece(2);
        Ref<GameObject> ref(fragment.gameObject());
        // Set by hand because no swing is made here; it is the charge the fragment is judged by.
        f.level->strikeCharge = charge;
        fragment.onTriggerStay(*f.hammerCollider);
        f.tick();
        // The bound is inclusive: 0.099 leaves the fragment whole, 0.1 breaks it.
        const bool breaks = charge >= 0.1f;
        EXPECT_EQ(static_cast<bool>(ref), !breaks);
        EXPECT_EQ(f.count("FX_Dust_3"), breaks ? 1 : 0);
        if (!breaks) {
            // A strike too weak leaves no trace: the fragment is not put on hold and the level
            // does not count it as a crush.
            EXPECT_TRUE(fragment.beatable());
            EXPECT_FALSE(f.level->crushed);
        } else {
            for (Transform* c : f.level->RockParticlesParent->children())
                if (c->gameObject().name() == "Piece") {
                    EXPECT_EQ(c->gameObject().getComponent<Rock>()->type, 3);
                }
        }
    }
}

TEST(Rock, SplinterCrumblesWithDustAndOnlyTheHammerCounts) {
    Stage1Fixture f(false);
    Rock& splinter = f.piece(3);
    Ref<GameObject> ref(splinter.gameObject());
    GameObject& other = f.world->createObject("Stick");
    other.setTag("rock");
    Collider& stick = other.addComponent<BoxCollider>();
    splinter.onTriggerStay(stick);
    f.tick();
    ASSERT_TRUE(ref) << "only a contact tagged hammer breaks a piece";
    splinter.onTriggerStay(*f.hammerCollider);
    f.tick();
    EXPECT_FALSE(ref);
    EXPECT_EQ(f.count("FX_Dust_4"), 1);
    // Type 3 is the last stage, so nothing but dust, debris and gold comes of it.
    EXPECT_EQ(f.count("Piece"), 0);
}

TEST(Rock, StartingPiecesGetMassLayerAndHold) {
    Stage1Fixture f(false);
    f.level->setEnabled(false);
    GameObject& newRock = f.world->instantiate("Rock", f.level->RockParticlesParent.get());
    // Set before the first tick, in which the rock starts and reads it.
    newRock.getComponent<Rock>()->isNew = true;
    Rock& chunk = f.piece(2);
    f.tick();
    Rock& whole = *newRock.getComponent<Rock>();
    EXPECT_FLOAT_EQ(newRock.getComponent<RigidBody>()->mass(), 4);
    EXPECT_FLOAT_EQ(chunk.gameObject().getComponent<RigidBody>()->mass(), 2);
    // The stage's rules keep layer 8 from colliding with itself or with layer 0, so a new rock
    // passes through the others until it is moved to layer 0.
    EXPECT_EQ(newRock.layer(), 8);
    EXPECT_FALSE(whole.beatable());
    f.tick(16);  // a third of a second after its start
    EXPECT_EQ(newRock.layer(), 0);
    // The layer changes before the hold ends: for a while the rock already collides but cannot be
    // broken yet.
    EXPECT_FALSE(whole.beatable());
    f.tick(12);  // past half a second
    EXPECT_TRUE(whole.beatable());
}

TEST(Rock, DebrisStopsAtTheDesignersBoundWithoutDrawingForSkippedPieces) {
    Stage1Fixture f(false);
    f.settings->GoldPartCount = {2};
    f.level->MaxDebris = 30;
    Rock& splinter = f.piece(3, {0.1f, 1.7f, 0.2f});
    // Empty entries count toward the bound too: 29 of them leave room for exactly one of the 5 to
    // 7 pieces a break makes.
    for (int i = 0; i < 29; ++i) f.level->rockParticleList.emplace_back();
    // A copy of the generator, taken after the splinter is made and before it breaks, so both
    // start from the same state. The draws below must match those of CreateParticles in number,
    // kind and order.
    Random replay = f.world->random();
    splinter.CreateParticles();
    EXPECT_EQ(f.level->rockParticleList.size(), 30u);
    EXPECT_EQ(f.count("Debris"), 1);
    EXPECT_EQ(f.count("FX_Dust_4"), 1) << "dust still comes";

    // What the break should have drawn: the count, one piece, then the gold.
    replay.range(5, 8);
    replay.range(0, 1);
    replay.range(0.1f, 0.4f);
    // Drawn for the one piece that fitted; the skipped pieces must not draw at all.
    for (int k = 0; k < 3; ++k) {
        replay.range(0, 2);
        replay.range(50.0f, 100.0f);
    }
    // The configured 2 plus 0, 1 or 2 more, so 2 to 4 pieces of gold.
    const int gold = 2 + replay.range(0, 3);
    for (int k = 0; k < gold; ++k) {
        replay.range(0, 1);
        replay.next();  // the trail's emitter seeds itself from the world as it is made
        replay.range(-0.4f, 0.4f);
        replay.range(-0.4f, 0.4f);
        replay.range(0.2f, 0.4f);
    }
    EXPECT_EQ(f.level->GoldParent->childCount(), gold);
    // Equal only while both generators are in step, so one draw too many or too few in the break
    // shows up here.
    EXPECT_EQ(f.world->random().next(), replay.next());

    splinter.CreateParticles();
    EXPECT_EQ(f.level->rockParticleList.size(), 30u) << "no 31st piece";
}

TEST(Rock, DebrisAndGoldArePlacedScaledAndStaggered) {
    Stage1Fixture f(false);
    const Vec3 at{0.4f, 1.65f, -0.3f};
    Rock& splinter = f.piece(3, at);
    splinter.CreateParticles();
    const size_t debris = f.level->rockParticleList.size();
    EXPECT_GE(debris, 5u);
    EXPECT_LE(debris, 7u);
    for (Transform* c : f.level->RockParticlesParent->children()) {
        if (c->gameObject().name() != "Debris") continue;
        EXPECT_EQ(c->position(), at);
        EXPECT_GE(c->localScale().x, 0.1f);
        EXPECT_LE(c->localScale().x, 0.4f);
    }
    // Dust is made after the debris, so it is the last child. It keeps the splinter's x and z but
    // sits at a height of 1.86, not at the splinter's 1.65.
    Transform& dust = f.level->RockParticlesParent->child(f.level->RockParticlesParent->childCount() - 1);
    EXPECT_EQ(dust.gameObject().name(), "FX_Dust_4");
    EXPECT_EQ(dust.position(), (Vec3{at.x, 1.86f, at.z}));
    Transform& goldParent = *f.level->GoldParent;
    ASSERT_GE(goldParent.childCount(), 1);
    ASSERT_LE(goldParent.childCount(), 3);
    for (int i = 0; i < goldParent.childCount(); ++i) {
        GameObject& g = goldParent.child(i).gameObject();
        // The delay equals the index, so the pieces set off one after another: 0, 1, 2.
        EXPECT_FLOAT_EQ(g.getComponent<Gold>()->delay, static_cast<float>(i));
        EXPECT_EQ(g.getComponent<MeshRenderer>()->sharedMaterial(), f.gold);
        const Vec3 p = g.transform().position();
        EXPECT_NEAR(p.x, at.x, 0.4001f);
        EXPECT_NEAR(p.z, at.z, 0.4001f);
        EXPECT_FLOAT_EQ(p.y, 1.86f);
    }
    Ref<GameObject> dustRef(dust.gameObject());
    f.tick(185);
    EXPECT_FALSE(dustRef) << "dust goes after 3 s";
}

TEST(Rock, GemComesOnlyAfterSevenStrikesAndTwelveSeconds) {
    struct Case {
        int shootNum;
        float timer;
        bool gem;
    };
    // Both conditions must hold and both bounds are inclusive: 6 strikes fail even at 30 s, 11.99
    // s fails even with 7 strikes, and 7 with 12 passes.
    const Case cases[] = {{6, 30, false}, {7, 11.99f, false}, {7, 12, true}, {20, 100, true}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shootNum) + " strikes, " + std::to_string(c.timer) + " s");
        Stage1Fixture f(false);
        f.level->shootNum = c.shootNum;
        f.level->timer = c.timer;
        Rock& splinter = f.piece(3, {0.2f, 1.6f, 0.3f});
        splinter.CreateParticles();
        EXPECT_EQ(static_cast<bool>(f.level->ruby), c.gem);
        // The round is marked for the next level in the same call that brings the gem.
        EXPECT_EQ(f.round->nextLevel, c.gem);
    }
}

TEST(Rock, GemFormAndMaterialFollowTheRoundAndComeOnce) {
    struct Case {
        int level;
        bool freeing;
        const char* name;
        int material;
    };
    // The rows fit a form of level % 3 + 1 and a material of level % 2: level 4 gives "Ruby 2"
    // with material 0, level 5 "Ruby 3" with material 1. With TEST_level_3 set the form is plain
    // "Ruby", whatever the level's remainder, while level 3 still gives material 1.
    const Case cases[] = {
        {0, false, "Ruby 1", 0}, {4, false, "Ruby 2", 0}, {5, false, "Ruby 3", 1}, {3, true, "Ruby", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage1Fixture f(false);
        f.round->level = c.level;
        f.round->TEST_level_3 = c.freeing;
        f.level->shootNum = 7;
        f.level->timer = 12;
        const Vec3 at{0.25f, 1.62f, 0.1f};
        Rock& splinter = f.piece(3, at);
        splinter.CreateParticles();
        ASSERT_TRUE(f.level->ruby);
        GameObject& gem = f.level->ruby->gameObject();
        EXPECT_EQ(gem.name(), c.name);
        EXPECT_EQ(f.level->ruby->parent(), nullptr);
        EXPECT_EQ(f.level->ruby->position(), at);
        EXPECT_EQ(gem.getComponent<MeshRenderer>()->sharedMaterial(), c.material ? f.gem1 : f.gem0);
        EXPECT_NE(f.world->find("ruby"), nullptr) << "the cue plays";

        Transform* first = f.level->ruby.get();
        splinter.CreateParticles();
        EXPECT_EQ(f.level->ruby.get(), first) << "no second gem";
    }
}

TEST(Rock, WholeRockHitWithoutPartsBringsNoGem) {
    Stage1Fixture f(false);
    f.settings->RockPartCount = {0};
    // Strikes and time are both past their bounds, so only the part count of 0 can keep the gem
    // away: it comes with the particles.
    f.level->shootNum = 9;
    f.level->timer = 20;
    GameObject& rock = f.wholeRock(3);
    rock.getComponent<Rock>()->onTriggerStay(*f.hammerCollider);
    EXPECT_FALSE(f.level->ruby);
    EXPECT_FALSE(f.round->nextLevel);
}

TEST(Rock, TintIsAnEarthToneBetweenLightAndDarkBrown) {
    Stage1Fixture f(false);
    GameObject& cluster = f.world->instantiate("Rock_1", f.level->RockParticlesParent.get());
    Level_1::Tint(cluster);
    for (Transform* c : cluster.transform().children()) {
        const Color col = c->gameObject().getComponent<MeshRenderer>()->sharedMaterial()->color;
        // Recovers the blend factor from red: 0 is the light brown, 1 the dark. Green and blue
        // must then fit the same factor, so the channels cannot vary on their own. A red of 0.392
        // gives 0.5, which calls for a green of about 0.284 and a blue of about 0.239.
        const float t = (col.r - 0.50980395f) / (0.27450982f - 0.50980395f);
        EXPECT_GE(t, -1e-5f);
        EXPECT_LE(t, 1 + 1e-5f);
        EXPECT_NEAR(col.g, 0.3647059f + (0.20392157f - 0.3647059f) * t, 1e-5f);
        EXPECT_NEAR(col.b, 0.3019608f + (0.1764706f - 0.3019608f) * t, 1e-5f);
    }
}

}  // namespace
}  // namespace rs
