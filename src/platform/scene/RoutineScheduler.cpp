/*
 * Keeps a world's routines in one flat list: start() runs a routine to its first wait, resume()
 * continues those whose wait is over, and compact() frees the dead ones. beginWait() writes a wait
 * into the root routine's promise, and noteWait() copies it into the entry once the routine has
 * suspended. Stopping or finishing only marks an entry dead, so indexes into the list hold until
 * compact(), which must not run while a routine is being resumed.
 */
#include "platform/scene/RoutineScheduler.h"

#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

namespace detail {
void beginWait(Routine::promise_type& p, RoutineWait::Kind kind, double secondsToWait) {
    // Clears the test of an earlier wait too; a predicate awaiter fills in its own after this
    // call.
    p.wait = {};
    p.wait.kind = kind;
    p.wait.frame = p.world->time().framesBegun();
    p.wait.pass = p.world->routinePass();
    p.wait.until = p.world->time().time() + secondsToWait;
}
}  // namespace detail

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : routines_)
        if (e.handle) e.handle.destroy();
}

RoutineId RoutineScheduler::start(World& world, Behaviour& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        // An inactive object runs no routines.
        h.destroy();
        return {};
    }
    h.promise().world = &world;
    const uint32_t id = nextId_++;
    // Taken before the routine runs, since it may start others and grow the list.
    const size_t index = routines_.size();
    routines_.push_back({h, &owner, Ref<Behaviour>(owner), id, false});
    h.resume();
    if (h.done()) {
        routines_[index].dead = true;
        dirty_ = true;
    } else {
        routines_[index].noteWait();
    }
    // Given even if the routine has already finished; stopping it then changes nothing.
    return RoutineId{id};
}

void RoutineScheduler::stop(RoutineId id) {
    for (Entry& e : routines_)
        if (e.id == id.value && !e.dead) {
            e.dead = true;
            dirty_ = true;
        }
}

void RoutineScheduler::stopAll(const Behaviour& owner) {
    for (Entry& e : routines_)
        if (e.owner == &owner && !e.dead) {
            e.dead = true;
            dirty_ = true;
        }
}

void RoutineScheduler::stopEverything() {
    for (Entry& e : routines_) e.dead = true;
    dirty_ = true;
}

size_t RoutineScheduler::running() const {
    size_t n = 0;
    for (const Entry& e : routines_) n += e.dead ? 0 : 1;
    return n;
}

void RoutineScheduler::resume(bool endOfFramePass, uint64_t frame, double now) {
    ++pass_;
    // Routines started during this pass lie beyond n; start() has already run them to their first
    // wait.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = routines_[i];
        if (e.dead || !e.dueIn(endOfFramePass, frame, now)) continue;
        // The handle is tested first, because the plain owner pointer may dangle once the
        // behaviour is destroyed.
        if (!e.ownerRef || !e.owner->gameObject().activeInHierarchy()) {
            e.dead = true;
            dirty_ = true;
            continue;
        }
        const RoutineWait& w = e.handle.promise().wait;
        bool ready = false;
        using K = RoutineWait::Kind;
        if (endOfFramePass) {
            // A wait begun in pass 7 is over in pass 8, but one begun during pass 8 itself needs a
            // later one.
            ready = w.kind == K::EndOfFrame && w.pass < pass_;
        } else {
            switch (w.kind) {
                case K::None: ready = true; break;
                case K::NextFrame: ready = frame > w.frame; break;
                // Both conditions count, so even a wait of zero seconds lasts until a later frame.
                case K::Seconds: ready = frame > w.frame && now >= w.until; break;
                case K::While: ready = frame > w.frame && w.test(w.testObject) != w.holdWhile; break;
                case K::EndOfFrame: break;
            }
        }
        if (!ready) continue;
        Routine::Handle h = e.handle;
        Routine::resume(h);
        // The list may have grown while the routine ran: index, don't hold the entry.
        if (h.done()) {
            routines_[i].dead = true;
            dirty_ = true;
        } else {
            routines_[i].noteWait();
        }
    }
}

bool RoutineScheduler::Entry::dueIn(bool endOfFramePass, uint64_t now, double time) const {
    using K = RoutineWait::Kind;
    if (endOfFramePass) return kind == K::EndOfFrame;
    switch (kind) {
        case K::NextFrame: return now > frame;
        case K::Seconds: return now > frame && time >= until;
        case K::EndOfFrame: return false;
        default: return true;  // tested in full below
    }
}

void RoutineScheduler::compact() {
    if (!dirty_) return;
    dirty_ = false;
    size_t out = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].dead) {
            routines_[i].handle.destroy();
            continue;
        }
        // Survivors slide down in order: with the middle one of three dead, the third moves to
        // index 1 and the size becomes 2.
        routines_[out++] = routines_[i];
    }
    routines_.resize(out);
}

}  // namespace rs
