// What the screen shows around the round: the count in the corner, the
// showcase button beside the switches, the stages' gauges and the finale's
// title. Built only where there is a screen; none of it touches the round.
#include <string>

#include "core/RoundContext.h"
#include "effects/Finale.h"
#include "overlay/FinaleTitle.h"
#include "overlay/RingCount.h"
#include "overlay/ShowcaseButton.h"
#include "overlay/StageProgress.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text.h"
#include "platform/scene/World.h"
#include "scene/ScenePart.h"
#include "stage2/DrillingStage.h"
#include "stage4/PolishingStage.h"
#include "stage4/SettingStage.h"

namespace rs {
namespace {

constexpr Color kTrack{0.06f, 0.05f, 0.05f, 0.6f};
constexpr Color kTrackEdge{0, 0, 0, 0.35f};

// Gives null both when no stage has the name and when the one found is of another type, so callers
// need a single check.
template <class T>
T* stageNamed(const SceneContext& ctx, const char* name) {
    for (const auto& [n, stage] : ctx.stages)
        if (n == name) return dynamic_cast<T*>(stage);
    return nullptr;
}

// The object must have a MeshRenderer, as the pointer is used unchecked; looksOf() tests for it
// first. The pose is local to the parent, so the ring's own offset in the scene is left out.
ShowcaseLooks::Part partOf(const Transform& t) {
    const MeshRenderer* r = t.gameObject().getComponent<MeshRenderer>();
    ShowcaseLooks::Part p;
    p.mesh = r->mesh();
    p.materials.assign(r->sharedMaterials().begin(), r->sharedMaterials().end());
    p.position = t.localPosition();
    p.euler = t.localEulerAngles();
    p.scale = t.localScale();
    return p;
}

// The finished rings and gems as the round's own builders made them.
ShowcaseLooks looksOf(const SceneContext& ctx) {
    ShowcaseLooks looks;
    // Stops at the shortest of the three limits. With two rings and three seats, forms 0 and 1 are
    // filled and form 2 keeps its defaults.
    if (const SettingStage* setting = stageNamed<SettingStage>(ctx, "setting"))
        for (size_t f = 0; f < 3 && f < setting->Rings.size() && f < setting->Seats.size(); ++f) {
            const Transform* ring = setting->Rings[f].get();
            const Transform* seat = setting->Seats[f].get();
            if (!ring || !seat) continue;
            // Takes direct children that have a mesh. For a ring from RoundScene these are Band
            // and Setting, so two parts; Seat has no renderer and gives only its pose, below.
            for (int c = 0; c < ring->childCount(); ++c)
                if (ring->child(c).gameObject().getComponent<MeshRenderer>())
                    looks.rings[f].parts.push_back(partOf(ring->child(c)));
            looks.rings[f].seatPosition = seat->localPosition();
            looks.rings[f].seatEuler = seat->localEulerAngles();
            looks.rings[f].seatScale = seat->localScale();
        }
    // The child's position is the gem's index. A child without a renderer leaves its own slot
    // empty and doesn't shift the later ones.
    if (const Transform* gem = ctx.round ? ctx.round->prop("Gem") : nullptr)
        for (int f = 0; f < 3 && f < gem->childCount(); ++f)
            if (const MeshRenderer* r = gem->child(f).gameObject().getComponent<MeshRenderer>())
                looks.gems[static_cast<size_t>(f)] = r->mesh();
    if (ctx.round)
        for (size_t m = 0; m < 2 && m < ctx.round->GemMaterials.size(); ++m)
            looks.gemMaterials[m] = ctx.round->GemMaterials[m];
    return looks;
}

Text& addText(World& w, const char* name, Transform& parent) {
    Text& t = w.createObject(name, &parent).addComponent<Text>();
    t.outline = {0.02f, 0.02f, 0.03f, 0.8f};
    return t;
}

// Makes a bar and its label under one root, so a single switch shows or hides both. The gauge
// starts empty and hidden.
StageProgress::Gauge gauge(World& w, Transform& parent, const char* name, const char* label, Color fill) {
    GameObject& root = w.createObject(name, &parent);
    ScreenImage& bar = w.createObject("Bar", &root.transform()).addComponent<ScreenImage>();
    bar.shape = ScreenImage::Shape::Bar;
    bar.color = kTrack;
    bar.outline = kTrackEdge;
    bar.fillColor = fill;
    bar.fill = 0;
    Text& t = addText(w, "Label", root.transform());
    t.text = label;
    t.align = 1;
    t.shrinkToFit = true;
    root.setActive(false);
    StageProgress::Gauge g;
    g.root = root;
    g.bar = bar;
    g.label = t;
    return g;
}

class OverlayScene final : public ScenePart {
public:
    void build(SceneContext& ctx) override {
        World& w = ctx.world;
        // Everything below dereferences ctx.round without another check, so this return has to
        // stay first.
        if (!w.showsOverlay() || !ctx.round) return;
        GameObject& overlay = w.createObject("Overlay");
        Transform& root = overlay.transform();

        RingCount& count = w.createObject("RingCount", &root).addComponent<RingCount>();
        Text& label = addText(w, "Label", count.transform());
        label.align = 1;
        label.shrinkToFit = true;
        count.Label = label;

        GameObject& button = w.createObject("ShowcaseButton", &root);
        ScreenImage& icon = button.addComponent<ScreenImage>();
        icon.shape = ScreenImage::Shape::Rings;
        icon.animate = false;
        icon.color = {1, 1, 1, 0.9f};
        icon.outline = {0.05f, 0.04f, 0.03f, 0.75f};
        ShowcaseButton& showcase = button.addComponent<ShowcaseButton>();
        showcase.Icon = icon;
        showcase.round = *ctx.round;
        // Taken once, at build time, so the finished rings must already exist. That holds because
        // the overlay is built after RoundScene.
        showcase.looks = looksOf(ctx);

        StageProgress& progress = w.createObject("StageProgress", &root).addComponent<StageProgress>();
        progress.round = *ctx.round;
        // A round without this stage leaves the reference unset, and the remaining gauges are
        // still made.
        if (const DrillingStage* d = stageNamed<DrillingStage>(ctx, "drilling")) progress.drill = d->controller;
        if (const PolishingStage* p = stageNamed<PolishingStage>(ctx, "polishing")) progress.polish = p->controller;
        Transform& gauges = progress.transform();
        progress.depth = gauge(w, gauges, "Depth", "Depth", {1.0f, 0.8f, 0.35f, 1});
        progress.heat = gauge(w, gauges, "Heat", "Heat", {1.0f, 0.78f, 0.25f, 1});
        progress.dirt = gauge(w, gauges, "Dirt", "Dirt left", {0.78f, 0.62f, 0.45f, 1});

        FinaleTitle& title = w.createObject("FinaleTitle", &root).addComponent<FinaleTitle>();
        title.round = *ctx.round;
        // The texts hang under a child, not under the component's own object, so they can be
        // switched off together while the object that carries FinaleTitle stays active.
        GameObject& shown = w.createObject("Shown", &title.transform());
        title.Shown = shown;
        Text& big = addText(w, "Title", shown.transform());
        big.color = {1, 0.9f, 0.62f, 1};
        big.shrinkToFit = true;
        title.Title = big;
        title.Subtitle = addText(w, "Subtitle", shown.transform());
    }
};

}  // namespace

// Uses none of its arguments. It takes them so that its type matches the other makers, which
// GameScene puts in one list with it and calls alike.
std::unique_ptr<ScenePart> makeOverlayScene(World&, const Config&, const GameClips&) {
    return std::make_unique<OverlayScene>();
}

}  // namespace rs
