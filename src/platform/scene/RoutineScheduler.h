#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene/Ref.h"
#include "platform/scene/Routine.h"

namespace rs {

class Behaviour;

// The routines of one world: started by a behaviour, resumed once a frame
// (and once more after rendering for end-of-frame waits), stopped with their
// owner. Stopped routines are destroyed only at compact(), so a routine may
// stop itself or its owner while it runs.
class RoutineScheduler {
public:
    // Room for about twice the routines the busiest rounds run at once.
    RoutineScheduler() { routines_.reserve(1024); }
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine up to its first wait; the world is the one its awaitables read.
    RoutineId start(World& world, Behaviour& owner, Routine r);
    void stop(RoutineId id);
    void stopAll(const Behaviour& owner);
    void stopEverything();
    size_t running() const;
    // Increases on every resume pass; end-of-frame waits begun in one pass wake in a later one.
    uint64_t pass() const { return pass_; }

    // Resumes the routines whose wait is over, at this frame and game time.
    void resume(bool endOfFrame, uint64_t frame, double now);
    // Destroys the routines that stopped or finished.
    void compact();

private:
    struct Entry {
        Routine::Handle handle;
        Behaviour* owner;
        Ref<Behaviour> ownerRef;
        uint32_t id;
        bool dead;
        // The wait as it began, kept beside the entry: a pass skips what is
        // not due without reaching into the routine, its owner or its object.
        // An owner switched off stops its routines at once; one destroyed is
        // found when its routine comes due.
        RoutineWait::Kind kind = RoutineWait::Kind::None;
        uint64_t frame = 0;
        double until = 0;
        void noteWait() {
            const RoutineWait& w = handle.promise().wait;
            kind = w.kind;
            frame = w.frame;
            until = w.until;
        }
        bool dueIn(bool endOfFramePass, uint64_t now, double time) const;
    };

    std::vector<Entry> routines_;
    uint32_t nextId_ = 1;
    bool dirty_ = false;
    uint64_t pass_ = 0;
};

}  // namespace rs
