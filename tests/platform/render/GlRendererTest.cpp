// Pictures from the real renderer: needs a display (Xvfb with Mesa is enough).
#ifdef RINGSMITH_HAS_WINDOW
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/geometry/MeshBuilder.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OffscreenGl.h"
#include "platform/render/Text.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Screenshot.h"
#include "platform/render/gl/ShaderProgram.h"
#include "platform/render/gl/ShaderSources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

constexpr int kW = 60, kH = 100;
// Three different channel values, so swapped channels would show, and none near white: the text
// test counts pixels above 240 as ink, and the brightest channel here is 0.6 * 255 = 153.
const Color kBackground{0.2f, 0.4f, 0.6f, 1};

struct Rgb {
    int r, g, b;
};

// GoogleTest builds a new fixture for each test, so context, renderer, world and quad mesh start
// fresh every time. A test fills w_, has pixels_ filled by render() or by hand, and only then may
// call at().
class GlScene : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. Tests can therefore use gl_.renderer()
        // and camera_ unchecked, although on this path the renderer was not made and camera_ is
        // still null.
        if (const std::string why = gl_.open(kW, kH); !why.empty()) GTEST_SKIP() << why << "; GL tests not run";
        // Must equal the size given to open(): tests take what worldToScreenPoint() returns as
        // pixel indices for at().
        w_.screen() = {kW, kH};
        GameObject& cam = w_.createObject("Camera");
        camera_ = &cam.addComponent<Camera>();
        camera_->background = kBackground;
        camera_->fieldOfView = 60;
    }
    // A quad facing the camera, of the given size, at (x, y, z).
    MeshRenderer& quad(const char* name, Vec3 at, MaterialPtr m, float size = 2) {
        GameObject& o = w_.createObject(name);
        o.transform().setPosition(at);
        // The mesh is built by the first call and shared by later ones, which is what lets the
        // instancing test expect one draw. So size counts only in a test's first call; a test that
        // needs several sizes builds the other meshes itself.
        return o.addComponent<MeshRenderer>(quadMesh_ ? quadMesh_ : (quadMesh_ = MeshBuilder::quad(size, size)),
                                            std::move(m));
    }
    // A void method because ASSERT_EQ returns from it on failure. That leaves only render(), and
    // the calling test goes on with the pixels already copied.
    void render() {
        pixels_ = gl_.draw(w_);
        ASSERT_EQ(gl_.error(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Rgb at(int x, int y) const {  // from the bottom-left
        // Four bytes a pixel, rows from the bottom: (30, 50) starts at byte (50 * 60 + 30) * 4 =
        // 12120. Nothing is range-checked, so x must stay below kW and y below kH.
        const size_t i = (static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // Colours are compared on the 0 to 255 scale with 3 steps to spare for rounding; a channel of
    // 0.25 is 63.75 and passes from 61 to 66. Alpha is not compared.
    static void expectColor(Rgb got, Color want, const char* where) {
        EXPECT_NEAR(got.r, want.r * 255, 3) << where;
        EXPECT_NEAR(got.g, want.g * 255, 3) << where;
        EXPECT_NEAR(got.b, want.b * 255, 3) << where;
    }

    // Declared first and so destroyed last: the world and the meshes go while the GL context still
    // exists.
    test::OffscreenGl gl_;
    World w_;
    Camera* camera_ = nullptr;
    std::shared_ptr<Mesh> quadMesh_;
    std::vector<uint8_t> pixels_;
};

// The browser prepares the renderer a piece a frame, polling the driver: it
// gets to the end and then draws with nothing left to wait for.
TEST_F(GlScene, PreparedStepByStepItDrawsAsPreparedAtOnce) {
    // A second renderer beside the one in gl_, in the same context. Being local, it is destroyed
    // before the fixture takes the context down.
    GlRenderer stepped;
    int pieces = 0, polls = 0;
    // More means a piece of work was done and counts in pieces; any other answer short of Ready is
    // a wait on the driver and counts in polls. The cap on polls turns a driver that never
    // finishes into a failure instead of a hang.
    for (GlRenderer::Preparing p; (p = stepped.prepareStep()) != GlRenderer::Preparing::Ready && polls < 100000;)
        p == GlRenderer::Preparing::More ? ++pieces : ++polls;
    ASSERT_LT(polls, 100000) << "the driver never said the shaders were compiled";
    EXPECT_EQ(pieces, 9) << "each program, the uniforms, then the font";
    EXPECT_EQ(stepped.prepareStep(), GlRenderer::Preparing::Ready);
    const Color red{1, 0.25f, 0, 1};
    quad("Quad", {0, 0, 5}, makeMaterial("Red", ShaderKind::Unlit, red));
    // Goes round gl_.draw(), which would use the other renderer, so nothing here binds a target:
    // the picture goes to the framebuffer that open() bound.
    stepped.render(w_);
    pixels_ = readFramebuffer(kW, kH);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectColor(at(kW / 2, kH / 2), red, "centre");
    expectColor(at(0, 0), kBackground, "corner");
}

TEST_F(GlScene, UnlitQuadAtTheCentreAndTheClearColourAtTheCorners) {
    const Color red{1, 0.25f, 0, 1};
    // Two units at depth 5 are about 35 pixels, so the quad covers roughly x 13 to 47 and y 33 to
    // 67 and leaves the corners clear.
    quad("Quad", {0, 0, 5}, makeMaterial("Red", ShaderKind::Unlit, red));
    render();
    expectColor(at(kW / 2, kH / 2), red, "centre");
    expectColor(at(0, 0), kBackground, "bottom-left");
    expectColor(at(kW - 1, kH - 1), kBackground, "top-right");
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 1);
    EXPECT_EQ(gl_.renderer().stats().triangles, 2u);
}

// The gradient fills the screen behind the scene without hiding it; the
// vignette darkens the corners over the scene but leaves the centre alone.
TEST_F(GlScene, GradientBehindTheSceneAndVignetteOverIt) {
    const Color top{0.8f, 0.4f, 0.2f, 1}, bottom{0.1f, 0.2f, 0.5f, 1}, red{1, 0.25f, 0, 1};
    camera_->gradient = true;
    camera_->backgroundTop = top;
    camera_->backgroundBottom = bottom;
    // Small enough, about 9 pixels across, to leave the top, bottom and side pixels sampled below
    // to the gradient.
    quad("Quad", {0, 0, 5}, makeMaterial("Red", ShaderKind::Unlit, red), 0.5f);
    render();
    expectColor(at(kW / 2, kH - 1), top, "top");
    expectColor(at(kW / 2, 0), bottom, "bottom");
    const Rgb mid = at(kW - 1, kH / 2);
    // Red halfway up is (0.8 + 0.1) / 2 * 255, about 115.
    EXPECT_GT(mid.r, 110);  // halfway between the two
    EXPECT_LT(mid.r, 130);
    expectColor(at(kW / 2, kH / 2), red, "the scene in front");
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 2);

    camera_->vignette = 1;
    render();
    expectColor(at(kW / 2, kH / 2), red, "centre under the vignette");
    const Rgb corner = at(0, kH - 1);
    EXPECT_LT(corner.r, top.r * 255 * 0.75f) << "the corner is darkened";
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 3);
}

TEST_F(GlScene, HiddenThingsAreNotDrawn) {
    auto red = makeMaterial("Red", ShaderKind::Unlit, {1, 0, 0, 1});
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas capture nothing and reach the object, its
        // transform and the world through the renderer they are given.
        void (*hide)(MeshRenderer&);
    };
    const Case cases[] = {
        {"inactive object", [](MeshRenderer& r) { r.gameObject().setActive(false); }},
        {"inactive parent",
         [](MeshRenderer& r) {
             GameObject& p = r.world().createObject("Parent");
             r.transform().setParent(&p.transform());
             p.setActive(false);
         }},
        {"disabled renderer", [](MeshRenderer& r) { r.setEnabled(false); }},
        {"seen from behind",
         [](MeshRenderer& r) {
             r.transform().setEulerAngles({0, 180, 0});
         }},
        {"behind the camera",
         [](MeshRenderer& r) {
             r.transform().setPosition({0, 0, -5});
         }},
    };
    for (const Case& c : cases) {
        MeshRenderer& r = quad(c.name, {0, 0, 5}, red);
        c.hide(r);
        render();
        expectColor(at(kW / 2, kH / 2), kBackground, c.name);
        // The world is shared by all the cases, so each quad is removed before the next; one left
        // behind could hide or fake a result.
        w_.destroy(r.gameObject());
        w_.tick(0.01f);
    }
}

TEST_F(GlScene, RepeatedMeshesAreInstancedEachWithItsOwnMaterial) {
    auto red = makeMaterial("Red", ShaderKind::Unlit, {1, 0, 0, 1});
    // One unit wide and 1.2 apart, the quads do not overlap, so each sampled pixel belongs to a
    // single quad.
    MeshRenderer& left = quad("L", {-1.2f, 0, 5}, red, 1);
    quad("M", {0, 0, 5}, red, 1);
    quad("R", {1.2f, 0, 5}, red, 1);
    render();
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 1) << "three quads of one mesh and material: one instanced call";
    EXPECT_EQ(gl_.renderer().stats().triangles, 6u);
    const int y = kH / 2;
    const Vec3 leftOnScreen = camera_->worldToScreenPoint({-1.2f, 0, 5});
    const int lx = static_cast<int>(leftOnScreen.x);
    expectColor(at(lx, y), {1, 0, 0, 1}, "left, shared");

    // material() gives this renderer its own copy of red on first use, so the three quads now use
    // two materials and must still share one draw.
    left.material().color = {0, 0, 1, 1};
    render();
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 1) << "materials travel with the instances";
    expectColor(at(lx, y), {0, 0, 1, 1}, "left, own copy");
    expectColor(at(kW / 2, y), {1, 0, 0, 1}, "middle keeps the shared one");
    EXPECT_EQ(red->color, (Color{1, 0, 0, 1}));
}

TEST_F(GlScene, BlobShadowsDarkenTheTopUnderTheirPropsInOneDraw) {
    // Looking straight down on a white table, the light straight down too.
    camera_->transform().setPosition({0, 6, 0});
    camera_->transform().setLocalEulerAngles({90, 0, 0});
    GameObject& sun = w_.createObject("Sun");
    sun.transform().setLocalEulerAngles({90, 0, 0});
    sun.addComponent<Light>();
    GameObject& table = w_.createObject("Table");
    table
        .addComponent<MeshRenderer>(MeshBuilder::box({8, 0.2f, 8}),
                                    makeMaterial("White", ShaderKind::Unlit, {1, 1, 1, 1}))
        .receiveShadows = true;  // its top at y 0.1
    const auto prop = [&](const char* name, Vec3 at) -> BlobShadow& {
        GameObject& o = w_.createObject(name);
        o.transform().setPosition(at);
        BlobShadow& s = o.addComponent<BlobShadow>();
        s.radius = 0.5f;
        s.restHeight = 0.5f;
        return s;
    };
    const auto brightnessUnder = [&](Vec3 p) {
        // The height of p is ignored: the point is put on the table's top, where the shadow falls,
        // not where the prop hangs.
        const Vec3 s = camera_->worldToScreenPoint({p.x, 0.1f, p.z});
        return at(static_cast<int>(s.x), static_cast<int>(s.y)).g;
    };
    // At y 0.6 the prop is 0.5 above the top at 0.1, which equals its restHeight, hence the full
    // strength expected below.
    BlobShadow& a = prop("Resting", {0, 0.6f, 0});
    render();
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 2) << "the table and the shadows";
    const int resting = brightnessUnder({0, 0, 0});
    EXPECT_NEAR(resting, 255 * (1 - a.strength), 4) << "full strength under a prop at rest";
    EXPECT_GT(brightnessUnder({1.5f, 0, 0}), 250) << "the table beyond the disc is untouched";

    a.transform().setPosition({0, 2.1f, 0});
    render();
    const int lifted = brightnessUnder({0, 0, 0});
    EXPECT_GT(lifted, resting + 40) << "fainter when lifted";
    EXPECT_LT(lifted, 250) << "but still there";

    prop("Second", {-1.5f, 0.6f, 1.5f});
    prop("Third", {1.5f, 0.6f, -1.5f});
    prop("OffTheTable", {6, 0.6f, 0});
    prop("UnderTheTable", {0, -1, 2});
    render();
    EXPECT_EQ(gl_.renderer().stats().drawCalls, 2) << "every shadow in the one draw";
    EXPECT_LT(brightnessUnder({-1.5f, 0, 1.5f}), 200);
    EXPECT_GT(brightnessUnder({0, 0, 2}), 250) << "a prop below the top casts nothing onto it";

    // The light's slant carries the shadow away from the prop, as far as the prop is high.
    sun.transform().setLocalEulerAngles({45, 90, 0});  // travelling down and toward +x
    // Now 1.0 above the top with light at 45 degrees, so the disc moves 1 unit along +x: the point
    // at x 1 is dark and the one at x -1 is clear.
    a.transform().setPosition({0, 1.1f, 0});
    render();
    EXPECT_LT(brightnessUnder({1, 0, 0}), brightnessUnder({-1, 0, 0}) - 40);
}

TEST_F(GlScene, TransparentSurfacesBlendBackToFrontOverOpaque) {
    quad("Wall", {0, 0, 8}, makeMaterial("Red", ShaderKind::Unlit, {1, 0, 0, 1}), 6);
    // Given nearest first, so only sorting by depth gets the picture right.
    GameObject& near = w_.createObject("Near");
    near.transform().setPosition({0, 0, 5});
    near.addComponent<MeshRenderer>(MeshBuilder::quad(1, 1),
                                    makeMaterial("Green", ShaderKind::Transparent, {0, 1, 0, 0.5f}));
    GameObject& far = w_.createObject("Far");
    far.transform().setPosition({0, 0, 6});
    far.addComponent<MeshRenderer>(MeshBuilder::quad(3, 3), makeMaterial("Blue", ShaderKind::Additive, {0, 0, 1, 1}));
    render();
    // Wall red, plus blue added, then half green over it. The transparent kind shades
    // lightly, so only the order-revealing channels are checked tightly.
    const Rgb c = at(kW / 2, kH / 2);
    // Red 1 plus blue 1, halved by the green in front, gives 128 for both. Drawn the other way
    // round, the blue would be added after the halving and come out at 255.
    EXPECT_NEAR(c.r, 128, 4);
    EXPECT_NEAR(c.b, 128, 4);
    EXPECT_GT(c.g, 40);
    // A point on the blue quad, which reaches x 1.5, but clear of the green one in front, so only
    // the adding shows.
    const Vec3 edge = camera_->worldToScreenPoint({1.2f, 0, 6});
    expectColor(at(static_cast<int>(edge.x), kH / 2), {1, 0, 1, 1}, "additive blue over red");
}

// Added light sums the same in any order, so additive surfaces at mixed depths
// are drawn one instanced run per mesh; an alpha-blended surface between them
// still splits them, or the one in front would be dimmed by it.
TEST_F(GlScene, AdditiveSurfacesShareDrawsUnlessBlendingOrderSeparatesThem) {
    // Same shape but two separate meshes: instances are grouped by mesh object, so the first case
    // needs two draws besides the wall.
    const std::shared_ptr<Mesh> meshes[2] = {MeshBuilder::quad(1, 1), MeshBuilder::quad(1, 1)};
    struct Surface {
        int mesh;
        ShaderKind kind;
        float z;
        Color color;
    };
    struct Case {
        const char* name;
        std::vector<Surface> surfaces;  // in front of a black wall, one draw of its own
        int draws;
        Color centre;
    };
    const Color green{0, 0.1f, 0, 1};
    const Case cases[] = {
        {"two meshes at alternating depths",
         {{0, ShaderKind::Additive, 5, green},
          {1, ShaderKind::Additive, 5.5f, green},
          {0, ShaderKind::Additive, 6, green},
          {1, ShaderKind::Additive, 6.5f, green},
          {0, ShaderKind::Additive, 7, green},
          {1, ShaderKind::Additive, 7.5f, {0.2f, 0, 0.4f, 1}}},
         3,
         {0.2f, 0.5f, 0.4f, 1}},
        {"a half-transparent surface between two of one mesh",
         {{0, ShaderKind::Additive, 5, {1, 0, 0, 1}},
          {1, ShaderKind::Transparent, 6, {0, 0, 0, 0.5f}},
          {0, ShaderKind::Additive, 7, {0, 0, 1, 1}}},
         4,
         {1, 0, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        std::vector<GameObject*> made{
            &quad("Wall", {0, 0, 10}, makeMaterial("Black", ShaderKind::Unlit, {0, 0, 0, 1}), 6).gameObject()};
        for (const Surface& s : c.surfaces) {
            GameObject& o = w_.createObject("Surface");
            o.transform().setPosition({0, 0, s.z});
            o.addComponent<MeshRenderer>(meshes[s.mesh], makeMaterial("M", s.kind, s.color));
            made.push_back(&o);
        }
        render();
        EXPECT_EQ(gl_.renderer().stats().drawCalls, c.draws) << c.name;
        // In the first case five greens of 0.1 sum to 0.5 beside the last surface's 0.2 and 0.4.
        // In the second, blue 1 is halved to 0.5 before red is added; merging the two additive
        // quads would give 0.5 red or full blue.
        expectColor(at(kW / 2, kH / 2), c.centre, c.name);
        for (GameObject* o : made) w_.destroy(*o);
        w_.tick(0.01f);
    }
}

TEST_F(GlScene, ChangedMeshIsUploadedAgain) {
    MeshRenderer& r = quad("Quad", {0, 0, 5}, makeMaterial("White", ShaderKind::Unlit, {1, 1, 1, 1}), 2);
    render();
    expectColor(at(kW / 2, kH / 2), {1, 1, 1, 1}, "before");
    Mesh& m = *quadMesh_;
    // quadMesh_ is the very mesh the renderer draws. At depth 5 the view ends about 1.7 units from
    // the middle, so a shift of 5 clears it.
    for (Vec3& p : m.positions) p = p + Vec3{5, 0, 0};  // moved out of view
    m.markChanged();
    render();
    expectColor(at(kW / 2, kH / 2), kBackground, "after the move");
    // The edited mesh stays out of view, so white at the centre can only come from the new one.
    r.setMesh(MeshBuilder::quad(2, 2));
    render();
    expectColor(at(kW / 2, kH / 2), {1, 1, 1, 1}, "another mesh");
}

TEST_F(GlScene, TextShowsWhileItsObjectIsActive) {
    if (!gl_.renderer().hasFont()) GTEST_SKIP() << "the DejaVu font is not installed (fonts-dejavu-core)";
    GameObject& o = w_.createObject("Hint");
    Text& t = o.addComponent<Text>();
    t.text = "HI";
    t.anchor = {0.5f, 0.5f};
    t.heightFraction = 0.3f;
    t.color = {1, 1, 1, 1};
    // A fully transparent outline leaves white ink as the only thing bright() can count.
    t.outline = {0, 0, 0, 0};
    auto bright = [&] {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (at(x, y).r > 240 && at(x, y).g > 240 && at(x, y).b > 240) ++n;
        return n;
    };
    render();
    const int shown = bright();
    EXPECT_GT(shown, 100);
    // The ink stays within the middle band the anchor and height ask for.
    for (int x = 0; x < kW; ++x) {
        EXPECT_LT(at(x, 5).r, 240);
        EXPECT_LT(at(x, kH - 5).r, 240);
    }
    o.setActive(false);
    render();
    EXPECT_EQ(bright(), 0);
}

#endif

// Programs are linked side by side and waited for when checked or used: a
// broken one says which shader of which program, and leaves nothing behind.
TEST_F(GlScene, ProgramsAskedForTogetherLinkAndABrokenOneSaysWhere) {
    ShaderProgram good(shaders::withHeader(shaders::kScreenVertex), shaders::withHeader(shaders::kScreenFragment),
                       "screen");
    ShaderProgram badFragment(shaders::withHeader(shaders::kScreenVertex),
                              shaders::withHeader("void main() { undefinedThing(); }"), "broken");
    ShaderProgram badVertex(shaders::withHeader("void main() { gl_Position = nothing; }"),
                            shaders::withHeader(shaders::kScreenFragment), "worse");
    // The move comes before the first check, so a program still being linked has to survive a
    // change of owner.
    ShaderProgram moved = std::move(good);
    EXPECT_NE(moved.id(), 0u) << "used: checked and linked";
    // Location 0 is valid; GL reports a missing uniform as -1.
    EXPECT_GE(moved.uniform("uScreen"), 0);
    auto failure = [](ShaderProgram& p) {
        try {
            p.check();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    // rfind with position 0 tests for a prefix. Only the prefix is fixed, as the driver's own
    // message follows it.
    EXPECT_EQ(failure(badFragment).rfind("shader broken (fragment): ", 0), 0u) << failure(badFragment);
    EXPECT_EQ(failure(badVertex).rfind("shader worse (vertex): ", 0), 0u);
    EXPECT_EQ(badFragment.id(), 0u) << "a failed program is gone; checking again is quiet";
    EXPECT_EQ(gl_.error(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace rs
