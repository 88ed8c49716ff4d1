/*
 * Runs the showcase in a World that lives from open to close; frame steps it and does nothing
 * while there is none.
 */
#include "app/Showcase.h"

#include "overlay/RingShowcase.h"
#include "overlay/ShowcaseLooks.h"
#include "platform/scene/World.h"
#include "scene/ShowcaseScene.h"

namespace rs {

Showcase::Showcase() = default;
Showcase::~Showcase() { close(); }

void Showcase::open(const ShowcaseLooks& looks, int rings, const Screen& screen, InputSource* player,
                    const std::function<void(World&)>& render, bool reducedMotion) {
    // Opening again drops the earlier world first.
    close();
    Services s;
    s.reducedMotion = reducedMotion;
    world_ = std::make_unique<World>(s);
    world_->screen() = screen;
    world_->input().setSource(player);
    if (render) world_->setRenderCallback(render);
    shelf_ = &buildShowcase(*world_, looks, rings);
}

void Showcase::frame(float realDt, const Screen& screen) {
    if (!world_) return;
    world_->screen() = screen;
    world_->tick(realDt);
    // Asked once the tick has returned, so this close does not destroy the world in mid-step.
    if (shelf_->closed()) close();
}

void Showcase::close() {
    // open and the destructor call this whether or not a world exists.
    if (!world_) return;
    world_->input().setSource(nullptr);
    world_->setRenderCallback(nullptr);
    shelf_ = nullptr;
    world_.reset();
}

}  // namespace rs
