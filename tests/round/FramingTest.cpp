#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "core/RoundContext.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"
#include "stage4/Level_4.h"

namespace rs::test {
namespace {

// Phone-shaped screens the game must frame: the designed 9:16, 9:19.5 and 9:21.
const Screen kScreens[] = {{540, 960}, {1080, 2340}, {1080, 2520}};

// What part of a prop's drawn meshes lies off the screen, as a fraction of its
// on-screen size (0 when wholly in view).
float outsideShare(World& w, const Camera& cam, const Transform& prop) {
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    bool any = false;
    std::function<void(const Transform&)> visit = [&](const Transform& t) {
        if (!t.gameObject().activeInHierarchy()) return;
        if (const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>(); r && r->enabled() && r->mesh()) {
            const Vec3 a = r->mesh()->boundsMin(), b = r->mesh()->boundsMax();
            for (int c = 0; c < 8; ++c) {
                const Vec3 corner{c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z};
                const Vec3 s = cam.worldToScreenPoint(t.transformPoint(corner));
                if (s.z <= 0) continue;
                lo[0] = std::min(lo[0], s.x), hi[0] = std::max(hi[0], s.x);
                lo[1] = std::min(lo[1], s.y), hi[1] = std::max(hi[1], s.y);
                any = true;
            }
        }
        for (const Transform* c : t.children()) visit(*c);
    };
    visit(prop);
    if (!any) return 1;
    const float size[2] = {static_cast<float>(w.screen().width), static_cast<float>(w.screen().height)};
    float worst = 0;
    for (int k = 0; k < 2; ++k) {
        const float extent = std::max(hi[k] - lo[k], 1.0f);
        worst = std::max({worst, -lo[k] / extent, (hi[k] - size[k]) / extent});
    }
    return worst;
}

struct KeyProp {
    const char* name;
    std::function<Transform*()> find;
};

Transform* named(World& w, const char* name) {
    GameObject* o = w.find(name);
    return o ? &o->transform() : nullptr;
}

// Every stage's key props are in view at every phone shape, sampled through the
// whole stage of a round the bot plays (at 9:16, where input is designed).
TEST(Framing, EveryStagesKeyPropsAreInViewOnPhoneShapedScreens) {
    RoundFixture f(0, false);
    World& w = *f.world;
    auto byName = [&w](const char* name) { return [&w, name]() { return named(w, name); }; };
    auto prop = [&w](const char* name) {
        return [&w, name]() -> Transform* {
            RoundContext* r = instanceOf<RoundContext>(w);
            return r ? r->prop(name) : nullptr;
        };
    };
    const std::map<std::string, std::vector<KeyProp>> props = {
        {"smashing", {{"crucible", byName("Tigel")}, {"plate", prop("Tarelka")}}},
        {"pouring", {{"cup", byName("Cup")}, {"mould", byName("Form")}}},
        {"drilling", {{"drill", byName("Housing")}, {"cast ring", prop("CastRing_0")}}},
        {"polishing",
         {{"gem", prop("Gem")},
          {"brush",
           [&w]() -> Transform* {
               Level_4* l4 = instanceOf<Level_4>(w);
               return l4 ? l4->Brush.get() : nullptr;
           }}}},
        {"setting", {{"gem", prop("Gem")}, {"ring", byName("FinalRing")}}},
        {"none", {{"ring", byName("FinalRing")}, {"pillow", byName("Pillow")}}},  // the finale, as the fireworks go off
    };
    std::map<std::string, float> worst;  // "stage prop WxH" -> largest share off screen
    std::map<std::string, int> samples;
    int frame = 0;
    const int loads = w.sceneLoads();
    while (w.sceneLoads() == loads && frame < 60 * 120) {
        f.tick();
        ++frame;
        RoundContext* r = instanceOf<RoundContext>(w);
        if (!r || frame % 15 != 0) continue;
        const std::string stage = AutoplayBot::stageName(AutoplayBot::stageOf(w));
        const GameObject* fireworks = w.find("Salut");
        if (stage == "none" && !(fireworks && fireworks->activeInHierarchy())) continue;
        const Camera* cam = r->CamTransform->gameObject().getComponent<Camera>();
        ++samples[stage];
        const Screen played = w.screen();
        for (const Screen& s : kScreens) {
            w.screen() = s;
            for (const KeyProp& p : props.at(stage)) {
                Transform* t = p.find();
                if (!t) continue;
                const std::string key =
                    stage + " " + p.name + " " + std::to_string(s.width) + "x" + std::to_string(s.height);
                worst[key] = std::max(worst[key], outsideShare(w, *cam, *t));
            }
        }
        w.screen() = played;
    }
    for (const auto& [stage, list] : props) EXPECT_GT(samples[stage], 0) << stage;
    for (const auto& [key, share] : worst) EXPECT_LE(share, 0.02f) << key << " is " << share * 100 << "% off screen";
}

}  // namespace
}  // namespace rs::test
