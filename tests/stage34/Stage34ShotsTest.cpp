// Pictures of the gem stages from the real renderer, as a phone shows them.
// Needs a display (Xvfb with Mesa is enough); set RINGSMITH_SHOTS_DIR to keep
// the pictures (the docs take theirs from here).
#ifdef RINGSMITH_HAS_WINDOW
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fx/ParticleEmitter.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OffscreenGl.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Screenshot.h"
#include "stage3/RockPart.h"
#include "stage34/Stage34SceneFixture.h"

namespace rs {
namespace {

constexpr int kW = 540, kH = 960;

class Stage34Shots : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = gl_.open(kW, kH); !why.empty())
            GTEST_SKIP() << why << "; the gem stages' pictures are not taken";
    }

    void shoot(World& w, const char* name) {
        pixels_ = gl_.draw(w);
        ASSERT_EQ(gl_.error(), static_cast<GLenum>(GL_NO_ERROR));
        if (const char* dir = std::getenv("RINGSMITH_SHOTS_DIR")) {
            EXPECT_TRUE(writePng(std::string(dir) + "/" + name, kW, kH, pixels_)) << name;
        }
    }
    // How strongly the pixel at a screen point leans to a colour's hue:
    // the dot of the two colours' chroma directions.
    float hueMatch(Vec3 screen, Color c) const {
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        if (x < 0 || y < 0 || x >= kW || y >= kH) return -1;
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        Vec3 p{pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f};
        Vec3 q{c.r, c.g, c.b};
        const float pm = (p.x + p.y + p.z) / 3, qm = (q.x + q.y + q.z) / 3;
        p = p - Vec3{pm, pm, pm};
        q = q - Vec3{qm, qm, qm};
        if (p.length() < 0.05f) return 0;
        return dot(p.normalized(), q.normalized());
    }

    test::OffscreenGl gl_;
    std::vector<uint8_t> pixels_;
};

// Freeing the gem: a held finger pokes; just after a break the chips are on
// screen in the colour of the rock they broke from (in the gem's they read as
// the gem shattering), and broken pieces fall away.
TEST_F(Stage34Shots, ChipsFlyInTheRocksColour) {
    for (int level : {0, 1}) {
        test::Stage34Scene s(level);
        s.world->screen() = {kW, kH};
        s.view(2);
        s.beginFreeing();
        s.tick(20);
        s.press({270, 420});
        s.move({300, 520});
        int frames = 0;
        auto chipsAlive = [&] {
            int n = 0;
            for (const Transform* r : s.world->roots()) n += r->gameObject().name() == "Chip";
            return n;
        };
        // Well into the stage, a tenth of a second after a break.
        int before = 0;
        bool broke = false;
        while (frames < 60 * 30 && !(frames > 240 && broke)) {
            s.move({300 + 60 * std::sin(frames / 40.0f), 520 + 50 * std::sin(frames / 70.0f)});
            before = chipsAlive();
            s.tick();
            broke = chipsAlive() > before;
            ++frames;
        }
        s.tick(6);
        ASSERT_GE(chipsAlive(), 8) << "after " << frames << " frames, done " << s.d->nextLevel << " haptics "
                                   << s.haptics.played.size();
        shoot(*s.world, level == 0 ? "stage3.png" : "stage3-emerald.png");
        // The shell of this round's material: the pieces still on the gem.
        std::vector<Color> rock;
        std::function<void(const Transform&)> shell = [&](const Transform& t) {
            if (!t.gameObject().activeInHierarchy()) return;
            if (t.gameObject().name() == "RockPart")
                rock.push_back(t.gameObject().getComponent<MeshRenderer>()->sharedMaterial()->color);
            for (const Transform* c : t.children()) shell(*c);
        };
        for (const Transform* r : s.world->roots()) shell(*r);
        ASSERT_FALSE(rock.empty());
        int seen = 0, chips = 0;
        for (const Transform* r : s.world->roots()) {
            if (r->gameObject().name() != "Chip") continue;
            ++chips;
            const Color c = r->gameObject().getComponent<MeshRenderer>()->sharedMaterial()->color;
            EXPECT_NEAR(c.r, rock.front().r, 1e-4f);
            EXPECT_NEAR(c.g, rock.front().g, 1e-4f);
            EXPECT_NEAR(c.b, rock.front().b, 1e-4f);
            const Vec3 p = s.camera().worldToScreenPoint(r->position());
            if (p.z > 0 && p.x >= 0 && p.y >= 0 && p.x < kW && p.y < kH) ++seen;
        }
        EXPECT_GE(chips, 8);
        // Some fly behind the rock they came out of; the others are in view.
        EXPECT_GE(seen, 3) << level << ": " << seen << " of " << chips << " chips in view";
    }
}

// Polishing: the brush lies on the gem, dust flies, dirt is on the gem.
TEST_F(Stage34Shots, BrushOnTheGem) {
    test::Stage34Scene s(0);
    s.world->screen() = {kW, kH};
    s.view(3);
    s.beginPolishing();
    s.tick(2);
    const Vec3 g = s.camera().worldToScreenPoint(s.d->prop("Gem")->position());
    s.press({g.x + 40, g.y - 0.15f * kH + 30});
    s.tick(12);
    shoot(*s.world, "stage4.png");
    const Level_4& l4 = *s.polishing->controller;
    EXPECT_GE(l4.Exist(), 0);
    EXPECT_GT(s.dirtLeft(), 10);
    EXPECT_GT(l4.particles->aliveCount(), 20);
    // The gem's colour fills the middle of the gem on screen.
    EXPECT_GT(hueMatch(g + Vec3{-25, -15, 0}, s.d->GemMaterials[0]->color), 0.8f);
}

// Setting the gem: the round's seating done by hand, then the gem dragged
// halfway down towards the setting.
TEST_F(Stage34Shots, DraggingTheGemIntoTheRing) {
    test::Stage34Scene s(0);
    s.world->screen() = {kW, kH};
    RoundContext& d = *s.d;
    Transform& ring = *s.setting->FinalRing;
    Transform& tt = ring.child(s.form).child(0);
    tt.setParent(nullptr);
    ring.gameObject().setActive(true);
    ring.child(s.form).gameObject().setActive(true);
    s.gemForm().child(0).gameObject().setActive(false);
    d.prop("Gem")->setLocalEulerAngles(tt.localEulerAngles());
    d.prop("Gem")->setLocalScale(tt.localScale());
    s.view(4);
    RubyDrag* drag = d.prop("Gem")->gameObject().getComponent<RubyDrag>();
    drag->setEnabled(true);
    s.tick(2);
    const Vec3 g = s.camera().worldToScreenPoint(d.prop("Gem")->position());
    s.press({g.x, g.y});
    s.tick();
    ASSERT_TRUE(drag->Clicked());
    const float perUnit = kW / 1.5f;
    for (int i = 1; i <= 10; ++i) {
        s.move({g.x, g.y - 0.25f * perUnit * static_cast<float>(i) / 10});
        s.tick();
    }
    shoot(*s.world, "setting.png");
    EXPECT_NEAR(d.prop("Gem")->position().y, 1.04f - 0.25f, 1e-3f);
    EXPECT_FALSE(d.nextLevel);
    const Vec3 at = s.camera().worldToScreenPoint(d.prop("Gem")->position());
    EXPECT_GT(hueMatch(at, d.GemMaterials[0]->color), 0.8f);
}

}  // namespace
}  // namespace rs
#endif
