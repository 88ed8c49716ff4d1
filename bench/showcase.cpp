// The rings kept, drawn by the real renderer into an offscreen context at
// 390 x 844 (./run bench showcase gives it a display): a thousand rings
// scrolled by a finger against three standing still, per frame: heap calls,
// draws, GL calls and the calling thread's CPU time. Then the round's own
// frames with the overlay built against without it (headless, the same seed,
// interleaved frame by frame): its share of the time and any heap calls of its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "AllocationCounter.h"
#include "BenchClock.h"
#include "GlCallCounter.h"
#include "overlay/ShowcaseFixture.h"
#include "platform/render/OffscreenGl.h"

using namespace rs;

namespace {

using bench::median;
using bench::threadCpuMs;

struct Frames {
    std::vector<unsigned long long> allocs, draws, calls;
    std::vector<double> ms;
};

Frames scroll(test::OffscreenGl* gl, const ShowcaseLooks& looks, int rings, bool finger) {
    test::ShowcaseWorld s(looks, rings, 390, 844);
    if (gl)
        s.world.setRenderCallback([gl](World& w) {
            gl->renderer().render(w);
            glFinish();
        });
    s.tick(60);  // the meshes uploaded, the lists grown
    Frames f;
    float y = 200;
    for (int i = 0; i < 900; ++i) {
        if (finger) {
            // Strokes up the screen, a fresh one each second.
            if (i % 60 == 0)
                s.world.input().push({PointerEvent::Type::Down, {195, y = 200}});
            else if (i % 60 == 50)
                s.world.input().push({PointerEvent::Type::Up, {195, y}});
            else if (i % 60 < 50)
                s.world.input().push({PointerEvent::Type::Move, {195, y += 9}});
        }
        const unsigned long long a0 = heapAllocations(), c0 = glCalls(), d0 = glDraws();
        const double t0 = threadCpuMs();
        s.tick();
        f.ms.push_back(threadCpuMs() - t0);
        f.allocs.push_back(heapAllocations() - a0);
        f.calls.push_back(glCalls() - c0);
        f.draws.push_back(glDraws() - d0);
    }
    std::printf(
        "  %4d rings%s%s: scrolled to %.0f of %.0f px; per frame draws %llu (max %llu), gl calls %llu, "
        "cpu %.2f ms (max %.2f), heap calls %llu in all\n",
        rings, finger ? ", scrolling" : ", still    ", gl ? "" : " (not drawn)", s.shelf->scroll(),
        s.shelf->maxScroll(), median(f.draws), *std::max_element(f.draws.begin(), f.draws.end()), median(f.calls),
        median(f.ms), *std::max_element(f.ms.begin(), f.ms.end()), [&] {
            unsigned long long n = 0;
            for (auto a : f.allocs) n += a;
            return n;
        }());
    return f;
}

}  // namespace

int main() {
    const ShowcaseLooks looks = test::realLooks();
    test::OffscreenGl gl;
    if (const std::string why = gl.open(390, 844); !why.empty()) {
        std::fprintf(stderr, "showcase: %s\n", why.c_str());
        return 1;
    }
    std::printf("showcase at 390x844, 900 frames after 60 to settle:\n");
    const Frames still = scroll(&gl, looks, 3, false);
    const Frames moving = scroll(&gl, looks, 1000, true);
    // The same without drawing: what the game's side asks of the heap (a
    // software GL driver asks on its own while it draws).
    scroll(nullptr, looks, 1000, true);
    {
        // Beside them, the round's own frames drawn the same way: what the driver asks of the heap.
        test::RoundFixture round(4, false);
        round.world->screen() = {390, 844};
        round.world->setRenderCallback([&](World& w) {
            gl.renderer().render(w);
            glFinish();
        });
        std::vector<unsigned long long> calls;
        for (int i = 0; i < 900; ++i) {
            const unsigned long long a0 = heapAllocations();
            round.tick();
            if (i >= 300) calls.push_back(heapAllocations() - a0);
        }
        std::printf("  the round's own frames, drawn: heap calls a frame %llu (the software driver's)\n",
                    median(calls));
    }
    std::printf("  a thousand scrolling / three still: cpu %.2fx, draws %+lld\n", median(moving.ms) / median(still.ms),
                static_cast<long long>(median(moving.draws)) - static_cast<long long>(median(still.draws)));

    // The round with and without the overlay, frame by frame side by side.
    test::RoundFixture with(4, true, false, 3, true, gameStages(), true),
        without(4, true, false, 3, true, gameStages(), false);
    double msWith = 0, msWithout = 0;
    unsigned long long allocWith = 0, allocWithout = 0;
    int frames = 0;
    const int loads = with.world->sceneLoads();
    for (; frames < 60 * 300 && with.world->sceneLoads() == loads; ++frames) {
        // Each goes first on every other frame, so neither has the other's warm caches.
        double dWith = 0, dWithout = 0;
        unsigned long long aWith = 0, aWithout = 0;
        for (int k = 0; k < 2; ++k) {
            const bool first = (frames + k) % 2 == 0;
            test::RoundFixture& f = first ? with : without;
            const unsigned long long a0 = heapAllocations();
            const double t0 = threadCpuMs();
            f.tick();
            (first ? dWith : dWithout) = threadCpuMs() - t0;
            (first ? aWith : aWithout) = heapAllocations() - a0;
        }
        if (frames < 60) continue;  // the scene's first frames
        if (aWith != aWithout && std::getenv("SHOWCASE_BENCH_WHERE"))
            std::printf("  frame %d: %llu heap calls with, %llu without\n", frames, aWith, aWithout);
        msWith += dWith;
        msWithout += dWithout;
        allocWith += aWith;
        allocWithout += aWithout;
    }
    std::printf(
        "round (headless, gem freed, seed 3), %d frames: with the overlay %.1f ms, without %.1f ms (%.3fx); "
        "heap calls after the first second %llu with, %llu without\n",
        frames, msWith, msWithout, msWith / msWithout, allocWith, allocWithout);
    return 0;
}
