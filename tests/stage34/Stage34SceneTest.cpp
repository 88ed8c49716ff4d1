/*
 * Tests the freeing and polishing stages in the scene that the real builder makes from the
 * configuration. The first tests pin down the child indices, tags and components by which the
 * stages find their objects; the next ones play each stage with pointer input until the round
 * context reports nextLevel, or a time limit runs out. The last two check that the tools are on
 * screen and that bad configuration values are rejected with the field's name. Each level or case
 * gets a fresh world, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Json.h"
#include "scene/ScenePart.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"
#include "stage3/Pencil.h"
#include "stage3/RockPart.h"
#include "stage34/Stage34SceneFixture.h"
#include "stage4/Polishing.h"

using namespace rs;

namespace {
// World position of the gem, shared by the holder and the pick's pivot. The distances below are
// measured from it, so it has to follow if the scene's gem is moved.
constexpr Vec3 kGemCentre{0.12f, 1.04f, -7.689f};
}

// What the stages and the round sequence rely on, as built.
TEST(Stage34Scene, PropsHaveTheStructureTheStagesExpect) {
    test::Stage34Scene s(0);
    RoundContext& d = *s.d;
    // Fatal on purpose: the checks below dereference these pointers.
    ASSERT_TRUE(s.freeing->controller && s.polishing->controller && s.freeing->group && s.polishing->group &&
                s.freeing->controller->Pencil && d.prop("Gem"));
    // No tick has run yet, so this is the state as built: both stages wait switched off until the
    // round starts them.
    EXPECT_FALSE(s.freeing->controller->gameObject().activeSelf());
    EXPECT_FALSE(s.polishing->controller->gameObject().activeSelf());
    EXPECT_FALSE(s.freeing->group->activeSelf());
    EXPECT_FALSE(s.polishing->group->activeSelf());
    ASSERT_EQ(d.GemMaterials.size(), 2u);
    EXPECT_EQ(d.PolishMaterials.size(), 2u);
    EXPECT_NE(d.GemMaterials[0]->color.r, d.GemMaterials[1]->color.r);

    // The holder: child 0 with the three forms, shells 3 and 4 of rock pieces around the gem.
    const Level_3& l3 = *s.freeing->controller;
    // The shell is picked as child level % 2 + 3, so indices 3 and 4 must both exist.
    ASSERT_GE(l3.MyObject->childCount(), 5);
    EXPECT_EQ(l3.MyObject->child(0).childCount(), 3);
    for (int shell = 3; shell <= 4; ++shell) {
        const Transform& sh = l3.MyObject->child(shell);
        // The stage ends once nine or fewer pieces are left after a hit, so a shell needs clearly
        // more than that to be worth playing.
        EXPECT_GT(sh.childCount(), 20);
        for (const Transform* f : sh.children()) {
            const GameObject& o = f->gameObject();
            EXPECT_EQ(o.tag(), "rock");
            ASSERT_NE(o.getComponent<SphereCollider>(), nullptr);
            EXPECT_NE(o.getComponent<RockPart>(), nullptr);
            // A piece gets its body only when it breaks off; with one from the start it would drop
            // before being hit.
            EXPECT_EQ(o.getComponent<RigidBody>(), nullptr);
            EXPECT_NEAR(distance(f->position(), kGemCentre), 0.205f, 1e-3f);
        }
    }
    // The pick: pivot at the gem, striking part with look 1, tip, look 2, a trigger that reports.
    const Transform& pencil = *s.freeing->controller->Pencil;
    ASSERT_NE(pencil.parent(), nullptr);
    // With the pivot on the gem's centre, turning it changes the pick's direction but not its
    // distance from the gem.
    EXPECT_NEAR(distance(pencil.parent()->position(), kGemCentre), 0, 1e-5f);
    ASSERT_GE(pencil.childCount(), 1);
    // Child 0 of the striking part is the tip and child 1 the second look, so both indices are
    // needed.
    ASSERT_GE(pencil.child(0).childCount(), 2);
    EXPECT_NE(pencil.child(0).gameObject().getComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(pencil.child(0).child(1).gameObject().getComponent<MeshRenderer>(), nullptr);
    const GameObject& tip = pencil.child(0).child(0).gameObject();
    ASSERT_NE(tip.getComponent<SphereCollider>(), nullptr);
    // A trigger reports the touch without pushing the rock away.
    EXPECT_TRUE(tip.getComponent<SphereCollider>()->isTrigger());
    EXPECT_NE(tip.getComponent<Pencil>(), nullptr);
    ASSERT_FALSE(l3.RockPrefabs.empty());
    for (const Template* t : l3.RockPrefabs) {
        // A template is only a recipe, so its components can be checked only on an instance made
        // from it.
        GameObject& chip = s.world->instantiate(*t);
        EXPECT_NE(chip.getComponent<RigidBody>(), nullptr);
        EXPECT_NE(chip.getComponent<MeshRenderer>(), nullptr);
    }

    // The gem: a form per child, mesh and mesh collider tagged "gem"; child 0
    // with its child 0; a polishing layer per material whose child 0 holds
    // the dirt, on the gem's surface.
    const Transform& gem = *d.prop("Gem");
    ASSERT_EQ(gem.childCount(), 3);
    const RubyDrag* drag = gem.gameObject().getComponent<RubyDrag>();
    ASSERT_NE(drag, nullptr);
    EXPECT_FALSE(drag->enabled());
    for (int f = 0; f < 3; ++f) {
        const Transform& form = gem.child(f);
        EXPECT_EQ(form.gameObject().tag(), "gem");
        EXPECT_NE(form.gameObject().getComponent<MeshRenderer>(), nullptr);
        const MeshCollider* mc = form.gameObject().getComponent<MeshCollider>();
        ASSERT_NE(mc, nullptr);
        ASSERT_NE(mc->sharedMesh(), nullptr);
        EXPECT_EQ(mc->sharedMesh()->normals.size(), mc->sharedMesh()->positions.size());
        // Child 0 plus one polishing layer for each of the two materials.
        ASSERT_GE(form.childCount(), 3);
        EXPECT_GE(form.child(0).childCount(), 1);
        for (int m = 1; m <= 2; ++m) {
            EXPECT_FALSE(form.child(m).gameObject().activeSelf());
            const Transform& dirt = form.child(m).child(0);
            EXPECT_GE(dirt.childCount(), 20);
            for (const Transform* piece : dirt.children()) {
                EXPECT_EQ(piece->gameObject().tag(), "sphere");
                EXPECT_NE(piece->gameObject().getComponent<SphereCollider>(), nullptr);
                // On the surface: within the gem's reach of its centre.
                EXPECT_LT(distance(piece->position(), gem.position()), 0.2f);
            }
        }
    }
    // Only this round's form shows once the scene is up.
    s.tick();
    // Level 0 selects form 0 % 3 = 0.
    EXPECT_TRUE(gem.child(0).gameObject().activeSelf());
    EXPECT_FALSE(gem.child(1).gameObject().activeSelf());
    EXPECT_FALSE(gem.child(2).gameObject().activeSelf());

    const Level_4& l4 = *s.polishing->controller;
    // Fatal as well, since the brush and the sound are dereferenced below.
    ASSERT_TRUE(l4.Brush && l4.particles && l4.PolishSound && l4.cam);
    ASSERT_GE(l4.Brush->childCount(), 1);
    ASSERT_GE(l4.Brush->child(0).childCount(), 2);
    const GameObject& head = l4.Brush->child(0).child(1).gameObject();
    EXPECT_NE(head.getComponent<Polishing>(), nullptr);
    ASSERT_NE(head.getComponent<SphereCollider>(), nullptr);
    EXPECT_TRUE(head.getComponent<SphereCollider>()->isTrigger());
    // Polishing lasts as long as the player needs, so its sound has to repeat.
    EXPECT_TRUE(l4.PolishSound->loop);
    EXPECT_TRUE(l4.PolishSound->clip != nullptr);
}

// Levels 1, 2 and 4 must show forms 1, 2 and 1; level 4 proves that the choice wraps around after
// the third form.
TEST(Stage34Scene, EachRoundShowsItsOwnForm) {
    for (int level : {1, 2, 4}) {
        test::Stage34Scene s(level);
        s.tick();
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(s.d->prop("Gem")->child(f).gameObject().activeSelf(), f == level % 3) << level;
    }
}

// Played in the built scene: a finger held down and circling keeps poking;
// pieces break off and fall away, chips fly, and the gem comes free.
TEST(Stage34Scene, PokingFreesTheGem) {
    // One even and one odd level, so that both shells, children 3 and 4, are played.
    for (int level : {0, 1}) {
        test::Stage34Scene s(level);
        s.view(2);
        s.beginFreeing();
        s.tick();
        const Transform& shell = s.freeing->controller->MyObject->child(level % 2 + 3);
        // Counted before play, because broken pieces leave the shell when they are destroyed.
        const int pieces = shell.childCount();
        // Pressed once and never released: a held finger starts a new poke after each one.
        s.press({270, 480});
        int frames = 0;
        // Starts far above the scene, so a run in which no piece breaks off fails the height check
        // below.
        float lowest = 10;
        // The limit is 60 * 90 = 5400 frames, or 90 s at 60 frames a second.
        for (; frames < 60 * 90 && !s.d->nextLevel; ++frames) {
            const float t = static_cast<float>(frames) / 60;
            // At 200/540 degrees a pixel, 150 px is about 56 degrees of yaw and 200 px about 74 of
            // pitch, inside the limits of 60 and 90, so the aim never sticks at a clamp. The two
            // speeds differ so that the path does not repeat within the 90 s. At t = 0 the point
            // equals the press, so the aim starts without a jump.
            s.move({270 + 150 * std::sin(t * 1.1f), 480 + 200 * std::sin(t * 0.63f)});
            s.tick();
            for (const Transform* f : shell.children())
                if (f->gameObject().getComponent<RockPart>()->done) lowest = std::min(lowest, f->position().y);
        }
        EXPECT_TRUE(s.d->nextLevel) << "level " << level << ": pieces left after 90 s";
        // The lowest attached piece sits at about 1.04 - 0.205 = 0.835, so a height under 0.6 is
        // reached only by falling.
        EXPECT_LT(lowest, 0.6f);  // broken pieces drop away below the gem
        // Each poke ends in one tap, so this asks for more than ten finished pokes.
        EXPECT_GT(s.haptics.played.size(), 10u);
        RecordProperty("frames_to_free_" + std::to_string(level), frames);
        std::printf("level %d: %d pieces freed in %.1f s\n", level, pieces, frames / 60.0f);
    }
}

// Played in the built scene: circling over the gem with the brush takes all dirt off.
TEST(Stage34Scene, BrushingCleansTheGem) {
    // Six levels combine each of the three forms (level % 3) with an even and an odd level.
    for (int level : {0, 1, 2, 3, 4, 5}) {
        test::Stage34Scene s(level);
        s.view(3);
        s.beginPolishing();
        s.tick();
        const int dirt = s.dirtLeft();
        const Vec3 g = s.camera().worldToScreenPoint(s.d->prop("Gem")->position());
        // The circle's centre lies 0.15 * 960 = 144 px below the gem's place on screen, as y grows
        // upwards.
        const Vec2 c{g.x, g.y - 0.15f * 960};
        s.press(c);
        int frames = 0;
        for (; frames < 60 * 60 && !s.d->nextLevel; ++frames) {
            const float t = static_cast<float>(frames) / 60;
            // The radius swings between 20 and 140 px in about 9 s while the finger makes a turn
            // in about 1.6 s, so the circles sweep a whole disc and not just one ring.
            const float r = 80 + 60 * std::sin(t * 0.7f);
            s.move(c + Vec2{r * std::cos(t * 4.0f), r * std::sin(t * 4.0f)});
            s.tick();
        }
        EXPECT_TRUE(s.d->nextLevel) << "level " << level << ": " << s.dirtLeft() << " of " << dirt << " left";
        std::printf("level %d: %d pieces of dirt cleaned in %.1f s\n", level, dirt, frames / 60.0f);
    }
}

// On the phone: the pick and its tip are in view at the freeing keyframe,
// the brush at rest and the gem at the polishing keyframe.
TEST(Stage34Scene, PickAndBrushAreInView) {
    test::Stage34Scene s(0);
    s.view(2);
    s.beginFreeing();
    s.tick(2);
    const auto onScreen = [&](Vec3 world, const char* what) {
        const Vec3 p = s.camera().worldToScreenPoint(world);
        // A point behind the camera could still project to coordinates within the limits, so depth
        // is checked too.
        EXPECT_GT(p.z, 0) << what;
        // Margins of 20 px at the sides and 60 px at top and bottom of a 540 by 960 screen.
        EXPECT_GT(p.x, 20) << what;
        EXPECT_LT(p.x, 520) << what;
        EXPECT_GT(p.y, 60) << what;
        EXPECT_LT(p.y, 900) << what;
        std::printf("%s at %.0f, %.0f\n", what, p.x, p.y);
    };
    onScreen(s.freeing->controller->Pencil->position(), "pick");
    onScreen(s.freeing->controller->Pencil->child(0).child(0).position(), "pick tip");
    s.view(3);
    s.beginPolishing();
    s.tick(2);
    // Nothing has been pressed, so this is the brush's rest position.
    onScreen(s.polishing->controller->Brush->position(), "brush");
    onScreen(s.d->prop("Gem")->position(), "gem");
}

// The designers' numbers of this part: shipped ones load, broken ones name the field.
TEST(Stage34Scene, BrokenNumbersAreNamed) {
    std::ifstream in(defaultConfigPath());
    const Json shipped = Json::parse(in);
    struct Case {
        // Only a label for failure output; the edit decides what is changed.
        const char* field;
        std::function<void(Json&)> edit;
        // Empty when the configuration must load; otherwise the start of the error text after the
        // file name, which may be no more than the field's path.
        const char* message;
    };
    const Case cases[] = {
        {"none", [](Json&) {}, ""},
        {"no section: the shipped numbers", [](Json& j) { j.erase("stage34"); }, ""},
        {"one shell", [](Json& j) { j["stage34"]["shell"]["fragments"] = {40}; }, "stage34.shell.fragments"},
        {"tiny shell",
         [](Json& j) {
             // With only 3 pieces the first hit would already end the stage.
             j["stage34"]["shell"]["fragments"] = {40, 3};
         },
         "stage34.shell.fragments"},
        {"no chips", [](Json& j) { j["stage34"]["chips"]["templates"] = 0; }, "stage34.chips.templates"},
        {"one gem colour",
         [](Json& j) {
             // Two colours are required, one for each gem material.
             j["stage34"]["gem"]["colors"] = {{1, 0, 0}};
         },
         "stage34.gem.colors"},
        {"depth out of reach", [](Json& j) { j["stage34"]["controllerDepth"] = 2; }, "stage34.controllerDepth"},
        {"no look: the shipped one", [](Json& j) { j["stage34"].erase("mechanicType"); }, ""},
        // Values a round cannot be finished with.
        {"a gem that fills the screen", [](Json& j) { j["stage34"]["gem"]["holderScale"] = 1.0; },
         "stage34.gem.holderScale: 1 is outside its range 0.05 to 0.45"},
        {"a shell the pick cannot reach", [](Json& j) { j["stage34"]["shell"]["radius"] = 0.1; },
         "stage34.shell.radius: 0.1 is outside its range 0.15 to 0.5"},
        {"a pick too small", [](Json& j) { j["stage34"]["pick"]["scale"] = 0.1; },
         "stage34.pick.scale: 0.1 is outside its range 0.15 to 0.8"},
        {"a pick too large", [](Json& j) { j["stage34"]["pick"]["scale"] = 1.5; },
         "stage34.pick.scale: 1.5 is outside its range 0.15 to 0.8"},
        {"a pick far out",
         [](Json& j) {
             // One component alone is out of range, so the message gives its index.
             j["stage34"]["pick"]["offset"] = {-30, 0, 0};
         },
         "stage34.pick.offset[0]: -30 is outside its range -1 to 1"},
        {"a pick that falls short",
         [](Json& j) {
             // Each component is within -1 to 1, so only the combined check can catch this: the
             // length is sqrt(1 + 1 + 0.09) = 1.446, times the scale 0.5 gives 0.723, more than
             // the 0.63 allowed.
             j["stage34"]["pick"]["offset"] = {-1, -1, -0.3};
         },
         "stage34.pick.offset: puts the pick 0.723 from the gem at scale 0.5; at most 0.63 reaches the shell"},
    };
    for (const Case& c : cases) {
        // Each case edits its own copy, so one broken value cannot leak into the next case.
        Json j = shipped;
        c.edit(j);
        World w;
        std::string error;
        try {
            // Parsing and building share one try block, so a ConfigError from either step counts;
            // another type of exception would fail the test.
            makeStage34Scene(w, Config::fromText(j.dump(), "scene.json"), makeGameClips());
        } catch (const ConfigError& e) {
            error = e.what();
        }
        if (*c.message == 0) {
            EXPECT_EQ(error, "") << c.field;
        } else {
            // Searches for the text instead of comparing the whole message, so a case may give
            // just the field. The prefix is the name handed to fromText.
            EXPECT_NE(error.find(std::string("scene.json: ") + c.message), std::string::npos)
                << c.field << ": " << error;
        }
    }
}
