#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/AutoplayBot.h"
#include "core/RoundContext.h"
#include "platform/math/Ray.h"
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
        // An inactive object hides its whole subtree, so its children are not visited either.
        if (!t.gameObject().activeInHierarchy()) return;
        if (const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>(); r && r->enabled() && r->mesh()) {
            const Vec3 a = r->mesh()->boundsMin(), b = r->mesh()->boundsMax();
            // The three bits of c pick the low or high bound on x, y and z: c = 5 is high x, low
            // y, high z. All eight corners are needed because a turned box can reach furthest on
            // screen with any of them.
            for (int c = 0; c < 8; ++c) {
                const Vec3 corner{c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z};
                const Vec3 s = cam.worldToScreenPoint(t.transformPoint(corner));
                // A corner level with or behind the camera has no meaningful screen position and
                // would spoil the bounds.
                if (s.z <= 0) continue;
                lo[0] = std::min(lo[0], s.x), hi[0] = std::max(hi[0], s.x);
                lo[1] = std::min(lo[1], s.y), hi[1] = std::max(hi[1], s.y);
                any = true;
            }
        }
        for (const Transform* c : t.children()) visit(*c);
    };
    visit(prop);
    // With nothing drawn the prop counts as wholly off screen, so a hidden prop fails the check
    // instead of passing it.
    if (!any) return 1;
    const float size[2] = {static_cast<float>(w.screen().width), static_cast<float>(w.screen().height)};
    float worst = 0;
    for (int k = 0; k < 2; ++k) {
        // At least one pixel, so that a prop seen edge on does not divide by zero. On a screen 540
        // wide, a prop from x = -10 to 90 has extent 100 and a share of 10 / 100 = 0.1.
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
        {"none",
         {{"ring", byName("FinalRing")},
          {"pillow", byName("Cushion")}}},  // the finale, as the fireworks go off; its column runs out of view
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

// Whether the ray meets the world box lo..hi (slab test), in front of its origin.
bool meetsBox(const Ray& r, Vec3 lo, Vec3 hi) {
    float t0 = 0, t1 = 1e9f;
    const float o[3] = {r.origin.x, r.origin.y, r.origin.z}, d[3] = {r.direction.x, r.direction.y, r.direction.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-9f) {
            if (o[k] < a[k] || o[k] > b[k]) return false;
            continue;
        }
        float n = (a[k] - o[k]) / d[k], f = (b[k] - o[k]) / d[k];
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n), t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    return true;
}

// The world boxes of everything drawn with a mesh.
void drawnBoxes(const Transform& t, std::vector<std::pair<Vec3, Vec3>>& out) {
    if (!t.gameObject().activeInHierarchy()) return;
    if (const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>(); r && r->enabled() && r->mesh()) {
        const Vec3 a = r->mesh()->boundsMin(), b = r->mesh()->boundsMax();
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (int c = 0; c < 8; ++c) {
            const Vec3 p = t.transformPoint({c & 1 ? b.x : a.x, c & 2 ? b.y : a.y, c & 4 ? b.z : a.z});
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        out.emplace_back(lo, hi);
    }
    for (const Transform* c : t.children()) drawnBoxes(*c, out);
}

// The set fills the picture on every phone shape, 9:16 to 9:21: at each
// stage's view, looked at along the screen's edges and corners, every line of
// sight meets something of the set (no void under the bench, no bare air at
// the sides), sampled through a whole round with the gem stage on.
TEST(Framing, TheSetFillsEveryPortraitScreen) {
    RoundFixture f(1, true);
    World& w = *f.world;
    std::map<std::string, int> bare;  // "stage WxH" -> edge points that see nothing
    std::map<std::string, int> samples;
    int frame = 0;
    const int loads = w.sceneLoads();
    std::vector<std::pair<Vec3, Vec3>> boxes;
    while (w.sceneLoads() == loads && frame < 60 * 150) {
        f.tick();
        ++frame;
        RoundContext* r = instanceOf<RoundContext>(w);
        if (!r || frame % 30 != 0) continue;
        const std::string stage = AutoplayBot::stageName(AutoplayBot::stageOf(w));
        const GameObject* fireworks = w.find("Salut");
        if (stage == "none" && !(fireworks && fireworks->activeInHierarchy())) continue;
        ++samples[stage];
        boxes.clear();
        for (const Transform* root : w.roots()) drawnBoxes(*root, boxes);
        const Camera* cam = r->CamTransform->gameObject().getComponent<Camera>();
        const Screen played = w.screen();
        for (const Screen& s : kScreens) {
            w.screen() = s;
            const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
            for (int i = 0; i <= 8; ++i) {
                const float u = static_cast<float>(i) / 8;
                for (const Vec2 p : {Vec2{u * W, 1}, Vec2{u * W, H - 1}, Vec2{1, u * H}, Vec2{W - 1, u * H}}) {
                    const Ray ray = cam->screenPointToRay(p);
                    const bool seen = std::any_of(boxes.begin(), boxes.end(),
                                                  [&](const auto& b) { return meetsBox(ray, b.first, b.second); });
                    if (!seen) ++bare[stage + " " + std::to_string(s.width) + "x" + std::to_string(s.height)];
                }
            }
        }
        w.screen() = played;
    }
    EXPECT_GT(samples["pouring"] + samples["drilling"] + samples["freeing"], 3);
    for (const auto& [key, n] : bare)
        EXPECT_EQ(n, 0) << key << ": " << n << " lines of sight along the edges see nothing";
}

}  // namespace
}  // namespace rs::test
