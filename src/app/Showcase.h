#pragma once
#include <functional>
#include <memory>

#include "platform/services/Screen.h"

namespace rs {

class InputSource;
class RingShowcase;
class World;
struct ShowcaseLooks;

// The rings kept, shown over a paused round: a world of its own, made when it
// opens and gone when it closes, drawn by the same renderer. The round's world
// is not stepped meanwhile, so it goes on from the very frame it stood at.
class Showcase {
public:
    Showcase();
    ~Showcase();
    Showcase(const Showcase&) = delete;
    Showcase& operator=(const Showcase&) = delete;

    void open(const ShowcaseLooks& looks, int rings, const Screen& screen, InputSource* player,
              const std::function<void(World&)>& render, bool reducedMotion);
    bool isOpen() const { return world_ != nullptr; }
    // One frame of the showcase; it closes itself once its cross is tapped.
    void frame(float realDt, const Screen& screen);
    void close();

    World* world() { return world_.get(); }
    RingShowcase* shelf() { return shelf_; }

private:
    std::unique_ptr<World> world_;
    RingShowcase* shelf_ = nullptr;
};

}  // namespace rs
