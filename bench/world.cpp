// One frame of a world with 1,000 objects each carrying one behaviour and 200
// running routines: time per behaviour update, per routine resume, and heap
// allocations per steady frame.
#include "platform/scene/World.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AllocationCounter.h"
#include "platform/scene/Behaviour.h"

using namespace rs;
using Clock = std::chrono::steady_clock;

namespace {

class Spinner final : public Behaviour {
public:
    float angle = 0;
    void onUpdate() override {
        // At a delta of 1/60 s this adds 1.5 degrees, so the speed does not depend on the frame
        // rate.
        angle += 90.0f * time().deltaTime();
        transform().setLocalEulerAngles({0, angle, 0});
    }
};

class Pulser final : public Behaviour {
public:
    int beats = 0;
    // Never finishes: each resume adds one beat and suspends again at nextFrame(), so the routine
    // count stays constant while frames are measured.
    Routine Anim() {
        while (true) {
            ++beats;
            co_await nextFrame();
        }
    }
};

// Takes a copy, so sorting leaves the caller's samples in frame order. The list must not be empty;
// with an even count the upper middle is taken, index 300 of 600.
double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    constexpr int kObjects = 1000, kRoutines = 200, kFrames = 600;
    World world;
    std::vector<Pulser*> pulsers;
    for (int i = 0; i < kObjects; ++i) {
        GameObject& g = world.createObject("obj");
        g.addComponent<Spinner>();
    }
    GameObject& holder = world.createObject("routines");
    for (int i = 0; i < kRoutines; ++i) {
        Pulser& p = holder.addComponent<Pulser>();
        p.startRoutine(p.Anim());
    }
    for (int i = 0; i < 10; ++i) world.tick(1.0f / 60);  // warm up: first frames, pools

    std::vector<double> frameUs;
    unsigned long long allocs = 0;
    for (int f = 0; f < kFrames; ++f) {
        const unsigned long long before = heapAllocations();
        const auto t0 = Clock::now();
        world.tick(1.0f / 60);
        const auto t1 = Clock::now();
        // Read before the push_back below, so the growth of frameUs is not counted as an
        // allocation of the frame.
        allocs += heapAllocations() - before;
        frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }

    // Updates alone and routines alone, to split the frame's cost.
    World updatesOnly;
    for (int i = 0; i < kObjects; ++i) updatesOnly.createObject("obj").addComponent<Spinner>();
    World routinesOnly;
    GameObject& h2 = routinesOnly.createObject("routines");
    for (int i = 0; i < kRoutines; ++i) {
        Pulser& p = h2.addComponent<Pulser>();
        p.startRoutine(p.Anim());
    }
    std::vector<double> upd, rou;
    // These worlds are new, so they need their own warm-up before timing.
    for (int i = 0; i < 10; ++i) {
        updatesOnly.tick(1.0f / 60);
        routinesOnly.tick(1.0f / 60);
    }
    for (int f = 0; f < kFrames; ++f) {
        auto a = Clock::now();
        updatesOnly.tick(1.0f / 60);
        // Ends the update interval and starts the routine one, so two ticks need three clock
        // reads.
        auto b = Clock::now();
        routinesOnly.tick(1.0f / 60);
        auto c = Clock::now();
        upd.push_back(std::chrono::duration<double, std::nano>(b - a).count());
        rou.push_back(std::chrono::duration<double, std::nano>(c - b).count());
    }
    std::printf("world: %d objects with a behaviour, %d routines, %d frames\n", kObjects, kRoutines, kFrames);
    std::printf("  frame: median %.1f us, worst %.1f us\n", medianOf(frameUs),
                *std::max_element(frameUs.begin(), frameUs.end()));
    // The whole tick is divided by the object count, so the world's fixed cost per tick is spread
    // into the figure: 50,000 ns would print as 50.0.
    std::printf("  per behaviour update: %.1f ns\n", medianOf(upd) / kObjects);
    std::printf("  per routine resume:   %.1f ns\n", medianOf(rou) / kRoutines);
    std::printf("  heap allocations per steady frame: %.2f (goal 0)\n", double(allocs) / kFrames);
    // Only allocations decide the exit status, not timings. A single one in 600 frames prints as
    // 0.00 above but still returns 1.
    return allocs == 0 ? 0 : 1;
}
