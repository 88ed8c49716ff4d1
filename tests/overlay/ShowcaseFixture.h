#pragma once
#include "overlay/RingShowcase.h"
#include "overlay/ShowcaseButton.h"
#include "overlay/ShowcaseLooks.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "round/RoundFixture.h"
#include "scene/ShowcaseScene.h"

namespace rs::test {

// The looks of the finished rings as the real scene makes them.
inline ShowcaseLooks realLooks() {
    RoundFixture f(0, false, false, 1, false, gameStages(), true);
    return instanceOf<ShowcaseButton>(*f.world)->looks;
}

// The showcase in a world of its own, as the app opens it.
struct ShowcaseWorld {
    World world;
    RingShowcase* shelf = nullptr;

    ShowcaseWorld(const ShowcaseLooks& looks, int rings, int width, int height) {
        world.screen() = {width, height};
        shelf = &buildShowcase(world, looks, rings);
        tick();
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.tick(1.0f / 60);
    }
    // A finger drawn up the screen by dy pixels over the given frames, then lifted.
    void drag(Vec2 from, float dy, int frames) {
        world.input().push({PointerEvent::Type::Down, from});
        tick();
        for (int i = 1; i <= frames; ++i) {
            world.input().push({PointerEvent::Type::Move, {from.x, from.y + dy * static_cast<float>(i) / frames}});
            tick();
        }
        world.input().push({PointerEvent::Type::Up, {from.x, from.y + dy}});
        tick();
    }
};

}  // namespace rs::test
